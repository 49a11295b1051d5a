#include "video/scene/video_crop.h"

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

}  // namespace pictavo
