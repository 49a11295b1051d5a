#include "video/scene/scene_raster.h"

#include <pixman.h>

#include <algorithm>
#include <cmath>
#include <memory>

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

// Separable convolution parameters: Lanczos-3 interpolation, or a box over each destination pixel's footprint
// when shrinking so that no source pixel is skipped.
void setRasterFilter(pixman_image_t* image, Filter filter, const QTransform& inverse) {
  if (filter == Filter::bilinear) {
    pixman_image_set_filter(image, PIXMAN_FILTER_BILINEAR, nullptr, 0);
    return;
  }
  const double dx = std::hypot(inverse.m11(), inverse.m12());
  const double dy = std::hypot(inverse.m21(), inverse.m22());
  const bool lanczos = filter == Filter::lanczos;
  if (!lanczos && dx <= 1 && dy <= 1) {
    pixman_image_set_filter(image, PIXMAN_FILTER_BILINEAR, nullptr, 0);
    return;
  }
  const auto reconstruct = lanczos ? PIXMAN_KERNEL_LANCZOS3 : PIXMAN_KERNEL_LINEAR;
  const auto sampleX = dx > 1 ? PIXMAN_KERNEL_BOX : PIXMAN_KERNEL_IMPULSE;
  const auto sampleY = dy > 1 ? PIXMAN_KERNEL_BOX : PIXMAN_KERNEL_IMPULSE;
  int count = 0;
  pixman_fixed_t* params = pixman_filter_create_separable_convolution(
      &count, pixman_double_to_fixed(std::max(dx, 1.0)), pixman_double_to_fixed(std::max(dy, 1.0)), reconstruct,
      reconstruct, sampleX, sampleY, 5, 5);
  if (!params) {
    pixman_image_set_filter(image, PIXMAN_FILTER_BILINEAR, nullptr, 0);
    return;
  }
  pixman_image_set_filter(image, PIXMAN_FILTER_SEPARABLE_CONVOLUTION, params, count);
  free(params);
}

}  // namespace

QImage premultiplied(const QImage& image) {
  if (image.format() == QImage::Format_ARGB32_Premultiplied) return image;
  return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

void draw(QImage& destination, const QImage& source, const Placement& placement, QRect clip) {
  clip &= destination.rect();
  if (clip.isEmpty() || source.isNull() || placement.opacity <= 0) return;
  bool invertible = false;
  const QTransform inverse = placement.transform.inverted(&invertible);
  if (!invertible) return;
  const QImage input = premultiplied(source);
  PixmanImage src = wrapRaster(input);
  PixmanImage dst(pixman_image_create_bits(PIXMAN_a8r8g8b8, destination.width(), destination.height(),
                                           reinterpret_cast<uint32_t*>(destination.bits()),
                                           int(destination.bytesPerLine())));
  if (!src || !dst) return;
  pixman_f_transform f;
  f.m[0][0] = inverse.m11(), f.m[0][1] = inverse.m21(), f.m[0][2] = inverse.dx();
  f.m[1][0] = inverse.m12(), f.m[1][1] = inverse.m22(), f.m[1][2] = inverse.dy();
  f.m[2][0] = 0, f.m[2][1] = 0, f.m[2][2] = 1;
  pixman_transform_t fixed;
  if (!pixman_transform_from_pixman_f_transform(&fixed, &f)) return;
  pixman_image_set_transform(src.get(), &fixed);
  pixman_image_set_repeat(src.get(), placement.edges == Edges::extended ? PIXMAN_REPEAT_PAD : PIXMAN_REPEAT_NONE);
  setRasterFilter(src.get(), placement.filter, inverse);
  PixmanImage mask;
  if (placement.opacity < 1) {
    const pixman_color_t alpha{0, 0, 0, uint16_t(std::lround(std::clamp(placement.opacity, 0.0, 1.0) * 0xffff))};
    mask.reset(pixman_image_create_solid_fill(&alpha));
  }
  pixman_image_composite32(placement.adds ? PIXMAN_OP_ADD : PIXMAN_OP_OVER, src.get(), mask.get(), dst.get(), clip.x(), clip.y(), 0, 0, clip.x(),
                           clip.y(), clip.width(), clip.height());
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

QImage average(const std::vector<QImage>& images) {
  if (images.empty()) return {};
  if (images.size() == 1) return images.front();
  const QImage& first = images.front();
  std::vector<std::uint32_t> sums(std::size_t(first.width()) * first.height() * 4, 0);
  for (const QImage& image : images) {
    const QImage pixels = premultiplied(image);
    if (pixels.size() != first.size()) continue;
    std::size_t k = 0;
    for (int y = 0; y < pixels.height(); ++y) {
      const uchar* row = pixels.constScanLine(y);
      for (int x = 0; x < pixels.width() * 4; ++x) sums[k++] += row[x];
    }
  }
  QImage out(first.size(), QImage::Format_ARGB32_Premultiplied);
  const auto n = std::uint32_t(images.size());
  std::size_t k = 0;
  for (int y = 0; y < out.height(); ++y) {
    uchar* row = out.scanLine(y);
    for (int x = 0; x < out.width() * 4; ++x) row[x] = uchar((sums[k++] + n / 2) / n);
  }
  return out;
}

void pixellate(QImage& image, QRect region, double cell, QPointF origin) {
  region &= image.rect();
  if (region.isEmpty() || !(cell >= 1)) return;
  image = premultiplied(image);
  const QImage source = image.copy();
  auto cellIndex = [&](double v, double o) { return std::floor((v - o) / cell); };
  for (int y = region.top(); y <= region.bottom(); ++y) {
    const double cy = origin.y() + (cellIndex(y + 0.5, origin.y()) + 0.5) * cell;
    const int sy = std::clamp(int(std::floor(cy)), region.top(), region.bottom());
    const auto* from = reinterpret_cast<const QRgb*>(source.constScanLine(sy));
    auto* to = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = region.left(); x <= region.right(); ++x) {
      const double cx = origin.x() + (cellIndex(x + 0.5, origin.x()) + 0.5) * cell;
      to[x] = from[std::clamp(int(std::floor(cx)), region.left(), region.right())];
    }
  }
}

}  // namespace pictavo::SceneRaster
