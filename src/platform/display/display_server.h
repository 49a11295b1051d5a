#pragma once

#include <QImage>
#include <QMargins>
#include <QRect>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace pictavo::display {

// One monitor as the display server reports it, in root-window pixels (on Wayland: the desktop's layout).
struct Monitor {
  std::uint32_t id = 0;  // the first RandR output of the monitor: the display number
  QString name;
  QRect geometry;
  bool primary = false;
  bool operator==(const Monitor&) const = default;
};

// EWMH window types (_NET_WM_WINDOW_TYPE_*), the ones the level table tells apart.
enum class WindowType { normal, desktop, dock, toolbar, menu, utility, splash, dialog, dropdownMenu, popupMenu,
                        tooltip, notification, combo, dnd };

// One top-level window: a child of the root and the client inside it (the same window without a reparenting
// window manager). All rectangles are in root-window pixels.
struct TopLevelWindow {
  std::uint32_t id = 0;     // the client: what _NET_CLIENT_LIST and the application's own window ids name
  std::uint32_t frame = 0;  // the root child that holds it
  std::optional<std::int32_t> pid;  // _NET_WM_PID
  QString className;                // WM_CLASS class, the application's name
  QString title;                    // _NET_WM_NAME, else WM_NAME
  std::optional<WindowType> type;
  bool overrideRedirect = false;
  bool above = false;   // _NET_WM_STATE_ABOVE
  bool below = false;   // _NET_WM_STATE_BELOW
  bool hidden = false;  // _NET_WM_STATE_HIDDEN
  std::optional<double> opacity;    // _NET_WM_WINDOW_OPACITY as 0...1
  QRect geometry;                   // the client
  QRect frameGeometry;              // the root child, borders and decorations included
  bool viewable = false;
  bool active = false;  // _NET_ACTIVE_WINDOW
  bool operator==(const TopLevelWindow&) const = default;
};

// What the desktop under a left-out window reads as where no background setter published a picture of it:
// unknown (the grab fails, so a screenshot never shows a guess) or flat (a recording keeps its frames): the one
// colour the desktop shows around it, black where it shows none or more than one.
enum class BareDesktop { unknown, flat };

// What a backend can do. Callers ask before they offer a feature rather than fail when they use it.
struct DisplayCapabilities {
  bool windowList = false;        // windows() answers
  bool leavesWindowsOut = false;  // grabScreen honours `leftOut`
  bool pointer = false;           // grabs draw the pointer when asked
  bool windowGrabs = false;       // grabWindow answers
  bool operator==(const DisplayCapabilities&) const = default;
};

// What the capture engine needs of the display server. The X11 backend talks to the X server, the portal
// backend to the desktop portal on Wayland; the fake keeps a scene in memory for tests. Every call may come
// from any thread.
class DisplayServer {
 public:
  virtual ~DisplayServer() = default;

  virtual DisplayCapabilities capabilities() = 0;

  virtual std::vector<Monitor> monitors() = 0;
  // Top-level windows, front to back. `onScreenOnly` keeps the viewable ones. None when the list cannot be
  // read at all.
  virtual std::optional<std::vector<TopLevelWindow>> windows(bool onScreenOnly) = 0;
  // One window by its id (client or root child), with where it is and whether it shows (`frame`, `frameGeometry`,
  // `geometry`, `hidden`, `viewable`; its names and owner are not read): for following a window many times a
  // second. None when there is no such window. This default finds it in the whole list.
  virtual std::optional<TopLevelWindow> window(std::uint32_t id);
  // The pixels of `area` of the root window, with the windows `leftOut` (client or frame ids) taken out as if
  // they were not there. None when that cannot be done exactly: a left-out window is never shown instead.
  virtual std::optional<QImage> grabScreen(const QRect& area, const std::vector<std::uint32_t>& leftOut,
                                           bool showsCursor, BareDesktop bare = BareDesktop::unknown) = 0;
  // The pixels of one window with its frame decorations, whether or not other windows cover it.
  virtual std::optional<QImage> grabWindow(std::uint32_t id, bool showsCursor) = 0;
  // Whether the last grabScreen this thread made was refused by the desktop or its user (a portal's "no"),
  // rather than failing; such a grab succeeds only once the user allows it. False where nothing is asked.
  virtual bool refusedLastGrab() const { return false; }
  // Blocks (bounded) until the desktop draws none of `windows`, windows of ours just unmapped for a grab that
  // cannot leave them out. At once where the picture follows X's own view of what is mapped.
  virtual void waitUntilGone(const std::vector<std::uint32_t>& windows) { (void)windows; }

  // One of the application's own windows whose pixels no grab reads back (the overlay): drawn straight to the
  // screen rather than into a screen-sized pixmap the server makes anew each time it is shown. Nothing where
  // the desktop composes every window anyway.
  virtual void drawDirectly(std::uint32_t window) { (void)window; }

  // The pointer size the desktop asks cursor themes for, in pixels; none when the desktop sets none.
  virtual std::optional<int> cursorSize() = 0;

  // Calls `onChange` (on a thread of the server's choosing) whenever the screen arrangement changes, until
  // the returned handle is destroyed.
  using Subscription = std::shared_ptr<void>;
  virtual Subscription watchScreenChanges(std::function<void()> onChange) = 0;
};

}  // namespace pictavo::display
