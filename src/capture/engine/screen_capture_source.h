#pragma once

#include "capture/engine/content_filter.h"
#include "capture/engine/shareable_content.h"
#include "platform/display/display_server.h"

#include <QRectF>
#include <QString>

#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <vector>

namespace pictavo {

// The recording capture source's rules for what a picture shows: the desktop-element rule shared with
// display captures, and the content filter of a recording.
class ScreenCaptureSource {
 public:
  // The owners whose windows can be desktop elements: the desktop shell (icons on the desktop window) and
  // the notification shell (widgets below normal windows).
  enum class DesktopOwner { desktopShell, notificationShell, other };

  // One window of the shareable content, as the recording filter reads it.
  struct ListedWindow {
    std::uint32_t id = 0;
    std::int32_t pid = 0;  // 0: no owning application
    int layer = 0;
    QRectF frame;          // display-server points
    bool isDesktopShell = false;
    bool operator==(const ListedWindow&) const = default;
  };

  // Applications whose windows a window recording includes, and windows it leaves out all the same.
  struct WindowOnlyPlan {
    std::set<std::int32_t> apps;
    std::set<std::uint32_t> excepted;
    bool operator==(const WindowOnlyPlan&) const = default;
  };

  // Desktop icons and desktop widgets. No owner: false.
  static bool isDesktopWindow(std::optional<DesktopOwner> owner, int layer, const std::optional<QString>& title);
  static std::optional<DesktopOwner> desktopOwner(const ShareableContent& content, const ShareableContent::Window& w);
  // The content's windows to leave out, in content order: those in `excluding`, and with `hidesDesktopIcons`
  // the desktop elements.
  static std::vector<std::uint32_t> desktopWindows(const ShareableContent& content,
                                                   const std::set<std::uint32_t>& excluding, bool hidesDesktopIcons);

  static std::vector<ListedWindow> windowList(const ShareableContent& content);
  static std::set<std::int32_t> applicationSet(const ShareableContent& content);
  static bool isListedWithOwner(std::uint32_t windowID, std::span<const ListedWindow> list,
                                const std::set<std::int32_t>& applications);
  // The display server's own description of one window, whether or not it is on screen.
  // The pointer size multiplier a recording notes for its events: the desktop's cursor size over the usual
  // 24 pixels, 1 to 4; 1 when the desktop sets none.
  static double cursorScale(std::optional<int> cursorSize);
  static std::optional<ListedWindow> windowServerEntry(display::DisplayServer& server, std::uint32_t windowID);
  static std::optional<WindowOnlyPlan> makeWindowOnlyPlan(std::span<const ListedWindow> list, std::uint32_t windowID,
                                                          std::int32_t ownPID,
                                                          const std::set<std::uint32_t>& excludedWindows,
                                                          const std::optional<ListedWindow>& serverEntry,
                                                          const QRectF& displayFrame);
  // The filter of a recording of `display`: a window recording's plan when the window resolves, else the
  // display without the excluded windows (and the desktop elements when asked).
  static ContentFilter recordingFilter(const ShareableContent& content, const ShareableContent::Display& display,
                                       std::optional<std::uint32_t> windowID,
                                       std::span<const std::uint32_t> excludedWindows, bool hidesDesktopIcons,
                                       std::int32_t ownPID, display::DisplayServer* server);
};

}  // namespace pictavo
