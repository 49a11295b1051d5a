#include "editor/canvas/display_levels.h"

#include "foundation/image/mapped_pixels.h"

#include <QColorSpace>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace pictavo::DisplayLevels {

namespace {
double pixelCount(QSize pixels) { return double(pixels.width()) * double(pixels.height()); }

std::optional<QImage> drawnCopy(const QImage& source, QSize size) {
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  if (image.isNull()) return std::nullopt;
  image.setColorSpace(source.colorSpace().isValid() ? source.colorSpace() : QColorSpace(QColorSpace::SRgb));
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(QRect(QPoint(0, 0), size), source);
  painter.end();
  return image;
}
}  // namespace

bool needsLevels(QSize pixels) { return pixelCount(pixels) > levelPixelLimit; }

double reductionFactor(QSize pixels) {
  const double count = pixelCount(pixels);
  if (count <= reductionPixelLimit) return 1;
  return std::min(std::sqrt(8'000'000 / count), 4096.0 / std::max(pixels.width(), pixels.height()));
}

QSize reducedSize(QSize pixels) {
  const double c = reductionFactor(pixels);
  return QSize(std::max(1, int(std::floor(pixels.width() * c))), std::max(1, int(std::floor(pixels.height() * c))));
}

std::optional<std::size_t> choose(const std::vector<QSize>& levels, double logicalWidth, double neededDensity) {
  if (levels.empty()) return std::nullopt;
  const double width = std::max(logicalWidth, 1e-9);
  for (std::size_t i = levels.size(); i-- > 0;)
    if (levels[i].width() / width * 1.05 >= neededDensity) return i;
  return 0;
}

Prepared prepare(const QImage& base, bool halves, double factor, QSize reduced) {
  Prepared result;
  result.full = MappedPixels::redraw(base, base.width(), base.height());
  if (result.full && halves)
    result.half = MappedPixels::redraw(*result.full, (base.width() + 1) / 2, (base.height() + 1) / 2);
  if (factor < 1) {
    const QImage& source = result.half ? *result.half : result.full ? *result.full : base;
    result.reduced = drawnCopy(source, reduced);
  }
  return result;
}

}  // namespace pictavo::DisplayLevels
