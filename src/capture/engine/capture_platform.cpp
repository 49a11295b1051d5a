#include "capture/engine/capture_platform.h"
#include "platform/display/session_kind.h"
#include "platform/wayland/portal_bus.h"
#include "platform/wayland/portal_display_server.h"
#include "platform/x11/x11_display_server.h"

#include <mutex>

namespace pictavo::CapturePlatform {
namespace {

struct PlatformState {
  std::mutex mutex;
  std::shared_ptr<display::DisplayServer> server;
  bool tried = false;
  Marker shortcut;
  Marker delivery;
};

PlatformState& platformState() {
  static PlatformState state;
  return state;
}

}  // namespace

display::DisplayServer* displayServer() { return sharedDisplayServer().get(); }

std::shared_ptr<display::DisplayServer> sharedDisplayServer() {
  PlatformState& s = platformState();
  std::lock_guard lock(s.mutex);
  if (!s.server && !s.tried) {
    s.tried = true;
    // The session decides, not Qt's platform: under XWayland X11 grabs see only X11 clients.
    if (display::sessionKind() == display::SessionKind::wayland) {
      s.server = std::make_shared<wayland::PortalDisplayServer>(wayland::PortalBus::session());
    } else {
      s.server = x11::connectX11();
    }
  }
  return s.server;
}

void install(std::shared_ptr<display::DisplayServer> server) {
  PlatformState& s = platformState();
  std::lock_guard lock(s.mutex);
  s.server = std::move(server);
  s.tried = s.server != nullptr;
}

DispatchQueue& queue() {
  static DispatchQueue captureQueue(QStringLiteral("com.tessarine.quensor.screen-capture"));
  return captureQueue;
}

void setMarkers(Marker shortcutTimeline, Marker deliveryTimeline) {
  PlatformState& s = platformState();
  std::lock_guard lock(s.mutex);
  s.shortcut = std::move(shortcutTimeline);
  s.delivery = std::move(deliveryTimeline);
}

void markShortcut(const char* step) {
  Marker marker;
  {
    std::lock_guard lock(platformState().mutex);
    marker = platformState().shortcut;
  }
  if (marker) marker(step);
}

void markDelivery(const char* step) {
  Marker marker;
  {
    std::lock_guard lock(platformState().mutex);
    marker = platformState().delivery;
  }
  if (marker) marker(step);
}

}  // namespace pictavo::CapturePlatform
