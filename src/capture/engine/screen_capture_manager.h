#pragma once

#include "annotate/resize_handle.h"
#include "capture/engine/screen_info.h"
#include "capture/engine/window_shadow_memory.h"
#include "platform/display/desktop_coordinates.h"
#include "platform/display/display_server.h"

#include <QImage>
#include <QSizeF>
#include <QString>

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <vector>

namespace pictavo {

enum class ScreenCaptureFailure {
  // No picture could be taken.
  unavailable,
  // No exact picture could be taken and one of the application's own windows covers the display, so
  // nothing is delivered rather than a picture showing it.
  ownWindowsOnScreen,
  // The desktop or its user refused the picture (the portal's "no"): it comes once they allow it.
  refused,
};

// The one service for still pictures of a screen, an area (the caller crops) or a window. Called on the main
// thread; every completion runs later on the main queue, never inside the call. The application's own
// windows never show in a display picture, except its pins.
class ScreenCaptureManager {
 public:
  using ScreenResult = std::expected<QImage, ScreenCaptureFailure>;
  // A display picture with its size in points.
  struct ScreenImage {
    QImage image;
    QSizeF size;
  };
  struct WindowImage {
    std::optional<QImage> image;
    double scale = 1.0;  // pixels per point
    std::optional<WindowCaptureGeometry::Shape> shape;
  };

  static ScreenCaptureManager& shared();

  // Screen capture needs no permission on X11.
  bool hasAccess() const { return true; }
  bool requestAccess() { return true; }

  // The whole display in its native pixels. `showsCursor` absent: the setting. With `allowsFallback` false
  // every failure is `unavailable`.
  void captureScreen(const ScreenInfo& screen, std::optional<bool> showsCursor, bool allowsFallback,
                     std::function<void(ScreenResult)> completion);
  void captureScreenImage(const ScreenInfo& screen, std::optional<bool> showsCursor, bool allowsFallback,
                          std::function<void(std::optional<ScreenImage>)> completion);
  void captureWindow(std::uint32_t windowID, std::optional<bool> showsCursor, bool includesShadow,
                     std::function<void(WindowImage)> completion);

  // The least a window must show of itself on a screen, in points each way, to be offered there.
  static constexpr double minimumVisibleSide = 20;
  // The windows a user may pick on `screen`, front to back, frames relative to the screen (bottom-left
  // origin), then the whole screen. Empty when the window list cannot be read.
  std::vector<DetectedWindow> visibleWindows(const ScreenInfo& screen);
  static bool isListable(int layer, const QString& owner, double width, double height);

  // Another application's window that may be offered, with its frame in points (bottom-left origin).
  struct ListedWindow {
    display::TopLevelWindow window;
    QRectF frame;
  };
  // The other applications' windows that may be offered, front to back: not nearly transparent, not tiny,
  // listable at their level. None when the window list cannot be read.
  static std::optional<std::vector<ListedWindow>> listedWindows(display::DisplayServer& server);
  // The same with the screens' scales given.
  static std::optional<std::vector<ListedWindow>> listedWindows(display::DisplayServer& server,
                                                                const display::DesktopCoordinates& coordinates);

 private:
  ScreenCaptureManager() = default;
};

}  // namespace pictavo
