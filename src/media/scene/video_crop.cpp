#include "media/scene/video_crop.h"

#include <algorithm>
#include <cmath>

namespace pictavo {

std::optional<QRectF> VideoCrop::normalized(const std::optional<QRectF>& crop) {
  if (!crop) return std::nullopt;
  if (!std::isfinite(crop->x()) || !std::isfinite(crop->y()) || !std::isfinite(crop->width()) ||
      !std::isfinite(crop->height()))
    return std::nullopt;
  const QRectF standard = crop->normalized();
  const double width = std::clamp(standard.width(), minimumSide, 1.0);
  const double height = std::clamp(standard.height(), minimumSide, 1.0);
  const double x = std::clamp(standard.x(), 0.0, 1.0 - width);
  const double y = std::clamp(standard.y(), 0.0, 1.0 - height);
  if (x < 0.0005 && y < 0.0005 && width > 0.9995 && height > 0.9995) return std::nullopt;
  return QRectF(x, y, width, height);
}

QRectF VideoCrop::pixelRect(const std::optional<QRectF>& crop, QSizeF picture) {
  const double w = picture.width(), h = picture.height();
  const QRectF whole(0, 0, w, h);
  const auto unit = normalized(crop);
  if (!unit || !std::isfinite(w) || !std::isfinite(h) || w < 2 || h < 2) return whole;
  const double x0 = std::round(unit->x() * w), y0 = std::round(unit->y() * h);
  const double x1 = std::round((unit->x() + unit->width()) * w), y1 = std::round((unit->y() + unit->height()) * h);
  return QRectF(x0, y0, std::max(x1, x0 + 2) - x0, std::max(y1, y0 + 2) - y0).intersected(whole);
}

QRectF VideoCrop::unitRect(const std::optional<QRectF>& crop, QSizeF picture) {
  const double w = picture.width(), h = picture.height();
  const QRectF r = pixelRect(crop, picture);
  if (!std::isfinite(w) || !std::isfinite(h) || w < 1 || h < 1 || !(r.width() >= 1) || !(r.height() >= 1))
    return {0, 0, 1, 1};
  return {r.x() / w, r.y() / h, r.width() / w, r.height() / h};
}

}  // namespace pictavo
