#pragma once

#include "platform/display/desktop_coordinates.h"
#include "platform/display/display_server.h"

#include <QRectF>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace pictavo {

// A snapshot of what can be captured: displays, the applications that own windows, and the windows front to
// back. Frames are in display-server points (global, top-left origin, y down).
struct ShareableContent {
  struct Display {
    std::uint32_t displayID = 0;
    QRectF frame;
    QRect pixels;       // in root-window pixels
    double scale = 1.0;  // pixels per point
  };
  // Applications are told apart by process. The desktop shell draws the desktop (icons and wallpaper); the
  // notification shell shows notifications and desktop widgets.
  struct Application {
    std::int32_t processID = 0;
    QString applicationName;
    bool isDesktopShell = false;
    bool isNotificationShell = false;
  };
  struct Window {
    std::uint32_t windowID = 0;
    std::optional<std::int32_t> ownerPID;  // none: no owning application
    int layer = 0;
    QRectF frame;
    QRect pixels;
    QString title;
    bool isOnScreen = false;
    bool isActive = false;
  };

  std::vector<Display> displays;
  std::vector<Application> applications;
  std::vector<Window> windows;

  const Display* display(std::uint32_t id) const;
  const Application* application(std::int32_t pid) const;
  const Window* window(std::uint32_t id) const;
  bool hasApplication(std::int32_t pid) const { return application(pid) != nullptr; }

  // Reads the display server. `onScreenOnly` leaves out windows that are not shown (minimised, on another
  // desktop); an application is listed when it owns a listed window. None when the window list is unreadable.
  static std::optional<ShareableContent> load(display::DisplayServer& server, bool onScreenOnly);
  static std::optional<ShareableContent> load(const display::DesktopCoordinates& coordinates,
                                              const std::vector<display::TopLevelWindow>& windows);
};

using SharedContent = std::shared_ptr<const ShareableContent>;

}  // namespace pictavo
