#include "media/scene/scene_raster.h"

#include "annotate/gaussian_blur.h"
#include "media/scene/scaled_bilinear.h"
#include "media/scene/scaled_convolution.h"
#include "media/scene/scene_raster_bands.h"
#include "media/scene/two_pass_convolution.h"

#include <pixman.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <memory>
#include <vector>

namespace pictavo::SceneRaster {

namespace {

struct PixmanImageDeleter {
  void operator()(pixman_image_t* image) const { pixman_image_unref(image); }
};
using PixmanImage = std::unique_ptr<pixman_image_t, PixmanImageDeleter>;

PixmanImage wrapRaster(const QImage& image) {
  // Pixman never writes to a source; the cast only meets its signature.
  auto* bits = reinterpret_cast<uint32_t*>(const_cast<uchar*>(image.constBits()));
  return PixmanImage(pixman_image_create_bits(PIXMAN_a8r8g8b8, image.width(), image.height(), bits,
                                              int(image.bytesPerLine())));
}

// A filter as pixman takes it: its kind and, for a separable convolution, the parameters (kept per thread for the
// last scale, as a moving camera changes it only now and then).
struct RasterFilter {
  pixman_filter_t kind = PIXMAN_FILTER_BILINEAR;
  const std::vector<pixman_fixed_t>* params = nullptr;
};

// Separable convolution parameters: Lanczos-3 interpolation, or a box over each destination pixel's footprint
// when shrinking so that no source pixel is skipped.
RasterFilter rasterFilter(Filter filter, const QTransform& inverse) {
  if (filter == Filter::bilinear) return {};
  const double dx = std::hypot(inverse.m11(), inverse.m12());
  const double dy = std::hypot(inverse.m21(), inverse.m22());
  const bool lanczos = filter == Filter::lanczos;
  if (!lanczos && dx <= 1 && dy <= 1) return {};
  struct Made {
    double dx = -1, dy = -1;
    bool lanczos = false;
    std::vector<pixman_fixed_t> params;
  };
  // The last few, most recent first: a blurred frame drawn a band of rows at a time goes through its moments'
  // scales in turn for every band.
  thread_local std::deque<Made> made;
  const auto found = std::find_if(made.begin(), made.end(), [&](const Made& m) {
    return m.dx == dx && m.dy == dy && m.lanczos == lanczos;
  });
  if (found != made.end()) return {PIXMAN_FILTER_SEPARABLE_CONVOLUTION, &found->params};
  {
    const auto reconstruct = lanczos ? PIXMAN_KERNEL_LANCZOS3 : PIXMAN_KERNEL_LINEAR;
    const auto sampleX = dx > 1 ? PIXMAN_KERNEL_BOX : PIXMAN_KERNEL_IMPULSE;
    const auto sampleY = dy > 1 ? PIXMAN_KERNEL_BOX : PIXMAN_KERNEL_IMPULSE;
    int count = 0;
    pixman_fixed_t* params = pixman_filter_create_separable_convolution(
        &count, pixman_double_to_fixed(std::max(dx, 1.0)), pixman_double_to_fixed(std::max(dy, 1.0)), reconstruct,
        reconstruct, sampleX, sampleY, 5, 5);
    if (!params) return {};
    constexpr std::size_t kept = 24;
    if (made.size() == kept) made.pop_back();
    made.push_front({dx, dy, lanczos, std::vector<pixman_fixed_t>(params, params + count)});
    free(params);
  }
  return {PIXMAN_FILTER_SEPARABLE_CONVOLUTION, &made.front().params};
}

}  // namespace

QImage premultiplied(const QImage& image) {
  if (image.format() == QImage::Format_ARGB32_Premultiplied) return image;
  return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

void draw(QImage& destination, const QImage& source, const Placement& placement, QRect clip) {
  clip &= destination.rect();
  if (clip.isEmpty()) return;
  // What replacing with nothing leaves.
  auto cleared = [&] {
    if (placement.blend != Blend::replace) return;
    for (int y = clip.top(); y <= clip.bottom(); ++y)
      std::fill_n(reinterpret_cast<QRgb*>(destination.scanLine(y)) + clip.x(), clip.width(), QRgb(0));
  };
  if (source.isNull() || placement.opacity <= 0) return cleared();
  bool invertible = false;
  const QTransform inverse = placement.transform.inverted(&invertible);
  if (!invertible) return cleared();
  const QImage input = premultiplied(source);
  pixman_f_transform f;
  f.m[0][0] = inverse.m11(), f.m[0][1] = inverse.m21(), f.m[0][2] = inverse.dx();
  f.m[1][0] = inverse.m12(), f.m[1][1] = inverse.m22(), f.m[1][2] = inverse.dy();
  f.m[2][0] = 0, f.m[2][1] = 0, f.m[2][2] = 1;
  pixman_transform_t fixed;
  if (!pixman_transform_from_pixman_f_transform(&fixed, &f)) return cleared();
  // Moved in fixed point, where each row's sample position is the whole picture's exactly.
  for (int i = 0; i < 2; ++i)
    fixed.matrix[i][2] = pixman_fixed_t(std::int64_t(fixed.matrix[i][2]) +
                                        std::int64_t(fixed.matrix[i][1]) * placement.firstRow);
  const RasterFilter filter = rasterFilter(placement.filter, inverse);
  const pixman_color_t alpha{0, 0, 0, uint16_t(std::lround(std::clamp(placement.opacity, 0.0, 1.0) * 0xffff))};
  const pixman_op_t operation = placement.blend == Blend::add       ? PIXMAN_OP_ADD
                                : placement.blend == Blend::replace ? PIXMAN_OP_SRC
                                                                    : PIXMAN_OP_OVER;
  auto* target = reinterpret_cast<uint32_t*>(destination.bits());
  const int targetStride = int(destination.bytesPerLine());
  if (filter.params && placement.edges == Edges::extended && placement.blend == Blend::replace &&
      placement.opacity >= 1 && placement.precision == Precision::fast &&
      TwoPassConvolution::handles(fixed, *filter.params)) {
    const TwoPassConvolution convolution(input, fixed, *filter.params, clip);
    if (convolution.valid()) {
      inBands(clip.height(), std::int64_t(clip.width()) * clip.height(),
              [&](int first, int end) { convolution.rows(reinterpret_cast<uchar*>(target), targetStride, first, end); });
      return;
    }
  }
  if (filter.params && placement.edges == Edges::extended && placement.blend == Blend::replace &&
      placement.opacity >= 1 && ScaledConvolution::handles(fixed, *filter.params)) {
    const ScaledConvolution convolution(input, fixed, *filter.params, clip);
    if (convolution.valid()) {
      inBands(clip.height(), std::int64_t(clip.width()) * clip.height(),
              [&](int first, int end) { convolution.rows(reinterpret_cast<uchar*>(target), targetStride, first, end); });
      return;
    }
  }
  if (!filter.params && filter.kind == PIXMAN_FILTER_BILINEAR && placement.edges == Edges::extended &&
      placement.blend == Blend::replace && placement.opacity >= 1 && placement.precision == Precision::fast &&
      ScaledBilinear::handles(fixed)) {
    const ScaledBilinear bilinear(input, fixed, clip);
    if (bilinear.valid()) {
      inBands(clip.height(), std::int64_t(clip.width()) * clip.height(),
              [&](int first, int end) { bilinear.rows(reinterpret_cast<uchar*>(target), targetStride, first, end); });
      return;
    }
  }
  // Each band wraps the pictures anew: pixman updates an image's state while compositing with it.
  inBands(clip.height(), std::int64_t(clip.width()) * clip.height(), [&](int first, int end) {
    if (first >= end) return;
    PixmanImage src = wrapRaster(input);
    PixmanImage dst(pixman_image_create_bits(PIXMAN_a8r8g8b8, destination.width(), destination.height(), target,
                                             targetStride));
    if (!src || !dst) return;
    pixman_image_set_transform(src.get(), &fixed);
    pixman_image_set_repeat(src.get(),
                            placement.edges == Edges::extended ? PIXMAN_REPEAT_PAD : PIXMAN_REPEAT_NONE);
    if (filter.params)
      pixman_image_set_filter(src.get(), filter.kind, filter.params->data(), int(filter.params->size()));
    else
      pixman_image_set_filter(src.get(), filter.kind, nullptr, 0);
    PixmanImage mask;
    if (placement.opacity < 1) mask.reset(pixman_image_create_solid_fill(&alpha));
    const int y = clip.y() + first;
    pixman_image_composite32(operation, src.get(), mask.get(), dst.get(),
                             clip.x(), y, 0, 0, clip.x(), y, clip.width(), end - first);
  });
}

bool opaque(const QImage& image) {
  if (!image.hasAlphaChannel()) return true;
  if (image.format() != QImage::Format_ARGB32_Premultiplied && image.format() != QImage::Format_ARGB32) return false;
  for (int y = 0; y < image.height(); ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    // Eight lanes so that the compiler can use vectors.
    QRgb lanes[8] = {~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u};
    const int width = image.width();
    int x = 0;
    for (; x + 8 <= width; x += 8)
      for (int k = 0; k < 8; ++k) lanes[k] &= row[x + k];
    for (; x < width; ++x) lanes[0] &= row[x];
    QRgb all = ~0u;
    for (QRgb lane : lanes) all &= lane;
    if (qAlpha(all) != 0xff) return false;
  }
  return true;
}

QImage lanczosScaled(const QImage& source, QSize size) {
  QImage out(size, QImage::Format_ARGB32_Premultiplied);
  out.fill(Qt::transparent);
  if (source.isNull() || size.isEmpty()) return out;
  const QTransform scale = QTransform::fromScale(double(size.width()) / source.width(),
                                                 double(size.height()) / source.height());
  draw(out, source, {scale, Edges::extended, Filter::lanczos, 1}, out.rect());
  return out;
}

void blur(QImage& image, double sigma) {
  GaussianBlur::apply(image, sigma, bandCount(image.height(), std::int64_t(image.width()) * image.height()),
                      [](int parts, const std::function<void(int)>& work) { inParts(parts, work); });
}

void pixellate(QImage& image, QRect region, double cell, QPointF origin) {
  region &= image.rect();
  if (region.isEmpty() || !(cell >= 1)) return;
  image = premultiplied(image);
  // The pixel at the centre of a pixel's cell, kept inside the region.
  const auto centre = [cell](int v, double o, int low, int high) {
    const double c = o + (std::floor((v + 0.5 - o) / cell) + 0.5) * cell;
    return std::clamp(int(std::floor(c)), low, high);
  };
  std::vector<int> columns(std::size_t(region.width()));
  for (int x = region.left(); x <= region.right(); ++x)
    columns[std::size_t(x - region.left())] = centre(x, origin.x(), region.left(), region.right());
  // The rows of one cell all take its centre row, which lies among them: made once from that row as it was, before
  // any row of the cell is written.
  std::vector<QRgb> cellRow(std::size_t(region.width()));
  int madeFrom = -1;
  for (int y = region.top(); y <= region.bottom(); ++y) {
    const int sy = centre(y, origin.y(), region.top(), region.bottom());
    if (sy != madeFrom) {
      const auto* from = reinterpret_cast<const QRgb*>(image.constScanLine(sy));
      for (std::size_t i = 0; i < columns.size(); ++i) cellRow[i] = from[columns[i]];
      madeFrom = sy;
    }
    std::copy(cellRow.begin(), cellRow.end(), reinterpret_cast<QRgb*>(image.scanLine(y)) + region.left());
  }
}

}  // namespace pictavo::SceneRaster
