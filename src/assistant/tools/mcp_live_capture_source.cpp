#include "assistant/tools/mcp_live_capture_source.h"

#include "capture/engine/capture_platform.h"
#include "capture/engine/screen_capture_manager.h"
#include "capture/engine/screen_info.h"
#include "platform/display/desktop_coordinates.h"
#include "platform/display/session_kind.h"
#include "platform/x11/qt_connection.h"
#include "platform/x11/xcb_reply.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

#include <xcb/xcb.h>

#include <cstring>
#include <memory>

#include <unistd.h>

namespace pictavo {

bool MCPLiveCaptureSource::canPostEvents() const {
  // XWayland offers XTEST, but the events it posts reach only other XWayland clients.
  if (display::sessionKind() == display::SessionKind::wayland) return false;
  xcb_connection_t* connection = x11::qtConnection();
  if (!connection) return false;
  const char* name = "XTEST";
  const xcb_query_extension_cookie_t cookie = xcb_query_extension(connection, std::strlen(name), name);
  const auto reply = x11::takeReply(xcb_query_extension_reply(connection, cookie, nullptr));
  return reply && reply->present;
}

QPointF MCPLiveCaptureSource::pointerLocation() const {
  const std::shared_ptr<display::DisplayServer> server = CapturePlatform::sharedDisplayServer();
  if (!server) return {};
  const QPoint logical = QCursor::pos();
  QPoint native = logical;
  if (const QScreen* screen = QGuiApplication::screenAt(logical)) {
    const QPoint origin = screen->geometry().topLeft();
    native = origin + (logical - origin) * screen->devicePixelRatio();
  }
  return display::DesktopCoordinates::current(*server).toPoints(native);
}

std::vector<MCPDisplay> MCPLiveCaptureSource::displays() const {
  std::vector<MCPDisplay> result;
  for (const ScreenInfo& screen : ScreenInfo::all()) {
    if (!screen.displayNumber) continue;
    result.push_back({*screen.displayNumber, screen.name, screen.frame, screen.backingScaleFactor,
                      screen.frame.x() == 0 && screen.frame.y() == 0});
  }
  return result;
}

bool MCPLiveCaptureSource::canListWindows() const {
  const std::shared_ptr<display::DisplayServer> server = CapturePlatform::sharedDisplayServer();
  return server && server->capabilities().windowList;
}

std::vector<MCPWindow> MCPLiveCaptureSource::windows() const {
  std::vector<MCPWindow> result;
  const std::shared_ptr<display::DisplayServer> server = CapturePlatform::sharedDisplayServer();
  if (!server) return result;
  const auto windows = ScreenCaptureManager::listedWindows(*server);
  if (!windows) return result;
  for (const auto& [w, frame] : *windows) {
    if (w.id == 0) continue;
    result.push_back({w.id, w.className, *w.pid, w.title, frame});
  }
  return result;
}

void MCPLiveCaptureSource::captureDisplay(const MCPDisplay& display, bool showsCursor, DisplayCompletion completion) {
  std::optional<ScreenInfo> found;
  for (const ScreenInfo& screen : ScreenInfo::all()) {
    if (screen.displayNumber == display.id) found = screen;
  }
  if (!found) return completion(std::unexpected(MCPFailure{MCPCaptureMessages::displayGone(display.id)}));
  ScreenCaptureManager::shared().captureScreen(*found, showsCursor, true, [completion](ScreenCaptureManager::ScreenResult result) {
    if (result) return completion(*result);
    switch (result.error()) {
      case ScreenCaptureFailure::refused:
        return completion(std::unexpected(MCPFailure{MCPMessages::noScreenRecordingPermission, MCPErrorKind::permission}));
      case ScreenCaptureFailure::ownWindowsOnScreen:
        return completion(std::unexpected(MCPFailure{MCPCaptureMessages::ownWindowsInShot()}));
      case ScreenCaptureFailure::unavailable: break;
    }
    completion(std::unexpected(MCPFailure{MCPCaptureMessages::screenNotCaptured()}));
  });
}

void MCPLiveCaptureSource::captureWindow(const MCPWindow& window, bool showsCursor, bool shadow,
                                         WindowCompletion completion) {
  const std::uint32_t id = window.id;
  ScreenCaptureManager::shared().captureWindow(id, showsCursor, shadow, [id, completion](ScreenCaptureManager::WindowImage grabbed) {
    if (!grabbed.image) return completion(std::unexpected(MCPFailure{MCPCaptureMessages::windowNotCaptured(id)}));
    completion(WindowImage{*grabbed.image, grabbed.scale});
  });
}

std::optional<QString> MCPLiveCaptureSource::frontmostApp() {
  const std::shared_ptr<display::DisplayServer> server = CapturePlatform::sharedDisplayServer();
  if (!server) return std::nullopt;
  const auto windows = server->windows(true);
  if (!windows) return std::nullopt;
  for (const display::TopLevelWindow& w : *windows) {
    if (w.active && w.pid != ::getpid() && !w.className.isEmpty()) return w.className;
  }
  // Pictavo itself in front (its History, its editor) is not what is recorded: the frontmost other application is.
  const auto listed = ScreenCaptureManager::listedWindows(*server);
  if (!listed) return std::nullopt;
  for (const auto& [w, frame] : *listed)
    if (!w.className.isEmpty()) return w.className;
  return std::nullopt;
}

}  // namespace pictavo
