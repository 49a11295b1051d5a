#include "capture/session/model/previous_area.h"

#include <cmath>

namespace pictavo::PreviousArea {

namespace {
constexpr double minimumSide = 10;
}

std::optional<Located> locate(const QRectF& area, const QList<QRectF>& screens) {
  std::optional<Located> best;
  double bestArea = -1;
  for (const QRectF& screen : screens) {
    const QRectF part = screen.intersected(area);
    const double size = part.width() * part.height();
    if (size > bestArea) {
      bestArea = size;
      best = Located{screen, part};
    }
  }
  if (!best || best->area.width() < minimumSide || best->area.height() < minimumSide) return std::nullopt;
  return best;
}

std::optional<QImage> crop(const QImage& image, const QRectF& screen, const QRectF& area) {
  if (screen.width() <= 0) return std::nullopt;
  const double scale = image.width() / screen.width();
  if (!(scale > 0)) return std::nullopt;
  const double x = area.x() - screen.x();
  const double y = screen.height() - (area.y() - screen.y() + area.height());
  const double left = std::floor(x * scale);
  const double top = std::floor(y * scale);
  const double right = std::ceil((x + area.width()) * scale);
  const double bottom = std::ceil((y + area.height()) * scale);
  const QRectF pixels = QRectF(left, top, right - left, bottom - top).intersected(QRectF(0, 0, image.width(), image.height()));
  if (pixels.width() < 1 || pixels.height() < 1) return std::nullopt;
  return image.copy(pixels.toRect());
}

}  // namespace pictavo::PreviousArea
