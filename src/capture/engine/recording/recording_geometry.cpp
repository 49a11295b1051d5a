#include "capture/engine/recording/recording_geometry.h"

#include <algorithm>
#include <cmath>

namespace pictavo::RecordingGeometry {

QRectF clamp(const QRectF& rect, const QRectF& bounds) {
  const double x = std::max(bounds.left(), std::min(bounds.right() - rect.width(), rect.left()));
  const double y = std::max(bounds.top(), std::min(bounds.bottom() - rect.height(), rect.top()));
  return {x, y, rect.width(), rect.height()};
}

bool allowsFrameRate(int framesPerSecond, double width, double height) {
  return static_cast<double>(framesPerSecond) * (width * height) <= 445'000'000.0;
}

QSize videoSize(VideoCodec codec, double width, double height, double scale) {
  const double w = std::max(16.0, width * scale);
  const double h = std::max(16.0, height * scale);
  const double sideLimit = codec == VideoCodec::h264 ? 4096 : 8192;
  const double pixelLimit = codec == VideoCodec::h264 ? 9'437'184 : 35'389'440;
  const double factor = std::min({1.0, sideLimit / std::max(w, h), std::sqrt(pixelLimit / (w * h))});
  auto side = [&](double v) {
    const auto s = static_cast<int>(std::floor(v * factor));
    return s < 16 ? 16 : s & ~1;
  };
  return {side(w), side(h)};
}

}  // namespace pictavo::RecordingGeometry
