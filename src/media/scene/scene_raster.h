#pragma once

#include <QImage>
#include <QPointF>
#include <QRect>
#include <QTransform>

#include <cstdint>
#include <functional>
#include <vector>

namespace pictavo::SceneRaster {

// The few raster operations the scene is drawn with, on ARGB32 premultiplied images with Qt's top-left pixel
// coordinates. Pixels stay sRGB-encoded throughout, so the linear/sRGB curve pair around the Lanczos filter is
// the identity here and is not applied.

enum class Edges { transparent, extended };  // extended: edge pixels repeat without end (clamp to extent)
enum class Filter { bilinear, smoothDownsampling, lanczos };
// over: drawn over the destination; add: added to it (for sums of weighted samples); replace: written in its place,
// the same as drawing over a cleared destination without clearing it first.
enum class Blend { over, add, replace };

// exact: pixman's integer arithmetic, pixel for pixel; fast: a scaled separable convolution done as two passes (a
// few taps a pixel instead of their product) in 16-bit fixed point, within a level of the exact pixels.
enum class Precision { exact, fast };

struct Placement {
  QTransform transform;  // source pixel -> destination pixel
  Edges edges = Edges::transparent;
  Filter filter = Filter::bilinear;
  double opacity = 1;
  Blend blend = Blend::over;
  Precision precision = Precision::exact;
  // The destination's first row is this row of the space `transform` maps into: a band of a larger picture,
  // drawn with the pixels the whole would have there.
  int firstRow = 0;
};

// Draws `source` through the placement into `destination` (over it unless the placement says otherwise), only
// inside `clip`.
void draw(QImage& destination, const QImage& source, const Placement& placement, QRect clip);

// `source` resampled to `size` with a Lanczos-3 filter.
QImage lanczosScaled(const QImage& source, QSize size);

// The images summed with equal weights 1/n (sizes must match); an empty list gives a null image.
QImage average(const std::vector<QImage>& images);

// The same mean summed as the images come, so that one picture can be drawn into again for each: add n images
// (at most 257) of one size, then take their mean (average()'s pixels), which starts the next run. Its sums are
// kept for the next run. The mean is written into `out` when that is a premultiplied picture of the size.
class RunningMean {
 public:
  // With `second`, both images in one pass over the sums.
  void add(const QImage& image, const QImage& second = {});
  QImage takeMean(QImage out = {});
  // The mean with two more images, `last` and `out`'s own pixels, written over them in `out`: the sums are read
  // once for both and not written. `out` must be a premultiplied picture of `last`'s size.
  QImage takeMeanWith(const QImage& last, QImage out);

 private:
  std::vector<std::uint16_t> sums_;
  QSize size_;
  std::uint32_t count_ = 0;
};

// Square cells of `cell` pixels whose grid starts at `origin` (image pixels), each filled with the colour at its
// centre, within `region` of the image.
void pixellate(QImage& image, QRect region, double cell, QPointF origin);

// GaussianBlur's blur with its passes split among the band threads, as the other raster operations are: the same
// pixels.
void blur(QImage& image, double sigma);

// Whether every pixel of the picture is opaque.
bool opaque(const QImage& image);

// While one lives, the calling thread's raster operations stay on that thread: a thread that draws one of several
// frames at once leaves the other cores to the other frames.
class OwnThreadOnly {
 public:
  OwnThreadOnly();
  ~OwnThreadOnly();
  OwnThreadOnly(const OwnThreadOnly&) = delete;
  OwnThreadOnly& operator=(const OwnThreadOnly&) = delete;
};

// Whether the calling thread's raster operations stay on it: inside an OwnThreadOnly, or with a single core.
bool drawsAlone();

// Runs `work(i)` for each i in [0, count), each on one thread that keeps its raster operations to itself, over the
// cores this process may use; one after another where the calling thread draws alone.
void eachAlone(int count, const std::function<void(int)>& work);

// A premultiplied ARGB32 copy (or the image itself when it already is one).
QImage premultiplied(const QImage& image);

// The rectangle (x, y up from the bottom) of a picture `height` pixels high, in Qt's top-left coordinates.
inline QRectF fromBottomLeft(const QRectF& rect, double height) {
  return {rect.x(), height - rect.y() - rect.height(), rect.width(), rect.height()};
}
// A transform between bottom-left spaces made one between top-left pixel spaces of the given heights.
inline QTransform fromBottomLeft(const QTransform& transform, double sourceHeight, double destinationHeight) {
  return QTransform(1, 0, 0, -1, 0, sourceHeight) * transform * QTransform(1, 0, 0, -1, 0, destinationHeight);
}

}  // namespace pictavo::SceneRaster
