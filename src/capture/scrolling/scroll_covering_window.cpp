// The check for another application's window over the capture area, named when a frame can't be matched.
#include "capture/scrolling/scroll_capture_controller.h"

#include "capture/engine/capture_platform.h"
#include "platform/display/desktop_coordinates.h"
#include "platform/x11/window_levels.h"

namespace pictavo {

std::vector<ScrollCaptureController::ListedWindow> ScrollCaptureController::listedWindows() {
  display::DisplayServer* server = CapturePlatform::displayServer();
  if (!server) return {};
  const std::optional<std::vector<display::TopLevelWindow>> windows = server->windows(true);
  if (!windows) return {};
  const display::DesktopCoordinates coordinates = display::DesktopCoordinates::current(*server);
  std::vector<ListedWindow> listed;
  for (const display::TopLevelWindow& window : *windows) {
    if (!window.pid || window.className.isEmpty()) continue;
    if (window.type == display::WindowType::desktop) continue;
    listed.push_back({*window.pid, x11::windowLevel(window), window.opacity.value_or(1), window.className,
                      coordinates.toPoints(window.frameGeometry)});
  }
  return listed;
}

std::optional<QString> ScrollCaptureController::coveringWindow(const std::vector<ListedWindow>& windows,
                                                               const QRectF& region, std::int32_t excluding) {
  std::vector<const ListedWindow*> candidates;
  for (const ListedWindow& w : windows) {
    if (w.pid != excluding && w.layer >= 0 && w.layer <= 23 && w.layer != 20 && w.alpha > 0.05) candidates.push_back(&w);
  }
  const QRectF inner = region.adjusted(2, 2, -2, -2);
  const auto findTarget = [&](const auto& holds) -> std::optional<std::size_t> {
    for (std::size_t i = 0; i < candidates.size(); ++i) {
      if (candidates[i]->layer == 0 && holds(candidates[i]->bounds)) return i;
    }
    return std::nullopt;
  };
  std::optional<std::size_t> target = findTarget([&](const QRectF& b) { return b.contains(inner); });
  if (!target) target = findTarget([&](const QRectF& b) { return b.contains(region.center()); });
  if (!target) return std::nullopt;
  for (std::size_t i = 0; i < *target; ++i) {
    const QRectF overlap = candidates[i]->bounds.intersected(region);
    if (!overlap.isEmpty() && overlap.width() * overlap.height() >= 400 && !candidates[i]->bounds.contains(inner)) {
      return candidates[i]->owner;
    }
  }
  return std::nullopt;
}

}  // namespace pictavo
