#include "capture/engine/shareable_content.h"

#include "capture/engine/screen_geometry.h"
#include "platform/x11/window_levels.h"

namespace pictavo {

const ShareableContent::Display* ShareableContent::display(std::uint32_t id) const {
  for (const Display& d : displays) {
    if (d.displayID == id) return &d;
  }
  return nullptr;
}

const ShareableContent::Application* ShareableContent::application(std::int32_t pid) const {
  for (const Application& a : applications) {
    if (a.processID == pid) return &a;
  }
  return nullptr;
}

const ShareableContent::Window* ShareableContent::window(std::uint32_t id) const {
  for (const Window& w : windows) {
    if (w.windowID == id) return &w;
  }
  return nullptr;
}

std::optional<ShareableContent> ShareableContent::load(display::DisplayServer& server, bool onScreenOnly) {
  const std::optional<std::vector<display::TopLevelWindow>> windows = server.windows(onScreenOnly);
  if (!windows) return std::nullopt;
  return load(display::DesktopCoordinates::current(server), *windows);
}

std::optional<ShareableContent> ShareableContent::load(const display::DesktopCoordinates& coordinates,
                                                       const std::vector<display::TopLevelWindow>& windows) {
  ShareableContent content;
  const double height = coordinates.primaryHeight();
  for (const auto& screen : coordinates.screens()) {
    content.displays.push_back({screen.monitor.id, ScreenGeometry::flipped(coordinates.frame(screen), height),
                                screen.monitor.geometry, screen.scale});
  }
  for (const display::TopLevelWindow& w : windows) {
    Window window;
    window.windowID = w.id;
    window.ownerPID = w.pid;
    window.layer = x11::windowLevel(w);
    window.pixels = w.frameGeometry;
    window.frame = ScreenGeometry::flipped(coordinates.toPoints(w.frameGeometry), height);
    window.title = w.title;
    window.isOnScreen = w.viewable;
    window.isActive = w.active;
    content.windows.push_back(window);
    if (!w.pid) continue;
    Application* application = nullptr;
    for (Application& a : content.applications) {
      if (a.processID == *w.pid) application = &a;
    }
    if (!application) {
      content.applications.push_back({*w.pid, w.className});
      application = &content.applications.back();
    }
    if (application->applicationName.isEmpty()) application->applicationName = w.className;
    application->isDesktopShell |= w.type == display::WindowType::desktop;
    application->isNotificationShell |= w.type == display::WindowType::notification;
  }
  return content;
}

}  // namespace pictavo
