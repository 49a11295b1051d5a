#include "capture/engine/screen_info.h"

#include "capture/engine/capture_platform.h"
#include "platform/display/desktop_coordinates.h"

namespace pictavo {

std::vector<ScreenInfo> ScreenInfo::all() {
  std::vector<ScreenInfo> result;
  const std::shared_ptr<display::DisplayServer> server = CapturePlatform::sharedDisplayServer();
  if (!server) return result;
  const display::DesktopCoordinates coordinates = display::DesktopCoordinates::current(*server);
  for (const auto& screen : coordinates.screens()) {
    ScreenInfo info{screen.monitor.id, coordinates.frame(screen), screen.scale, screen.monitor.name};
    if (screen.monitor.primary) {
      result.insert(result.begin(), info);
    } else {
      result.push_back(info);
    }
  }
  return result;
}

std::optional<ScreenInfo> ScreenInfo::holding(const QRectF& rect) {
  std::optional<ScreenInfo> best;
  double bestArea = 0;
  for (const ScreenInfo& screen : all()) {
    const QRectF overlap = screen.frame.intersected(rect);
    const double area = overlap.width() * overlap.height();
    if (!overlap.isEmpty() && area > bestArea) {
      best = screen;
      bestArea = area;
    }
  }
  return best;
}

}  // namespace pictavo
