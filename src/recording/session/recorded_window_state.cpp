#include "recording/session/recorded_window_state.h"

#include "capture/engine/capture_platform.h"
#include "capture/engine/screen_geometry.h"
#include "platform/display/desktop_coordinates.h"


namespace pictavo {

RecordedWindowState RecordedWindowState::locate(std::uint32_t windowID) {
  const std::shared_ptr<display::DisplayServer> server = CapturePlatform::sharedDisplayServer();
  if (!server) return closed();
  const auto found = server->window(windowID);
  if (!found) return closed();
  if (found->hidden || !found->viewable || found->frameGeometry.isEmpty()) return hidden();
  const display::DesktopCoordinates coordinates = display::DesktopCoordinates::current(*server);
  return at(ScreenGeometry::flipped(coordinates.toPoints(found->frameGeometry), coordinates.primaryHeight()));
}

}  // namespace pictavo
