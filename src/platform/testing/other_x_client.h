#pragma once

#include <QRect>
#include <QRgb>
#include <QString>

#include "platform/x11/xcb_reply.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

class QImage;

namespace pictavo::testing {

// "352x283+1564+793", as X tools write a geometry; "none" for a window the server did not answer for.
inline std::string describe(const std::optional<QRect>& rect) {
  if (!rect) return "none";
  return std::to_string(rect->width()) + "x" + std::to_string(rect->height()) + "+" + std::to_string(rect->x()) + "+" +
         std::to_string(rect->y());
}

// Another client on the test display ($DISPLAY), making windows as other applications would: through a
// connection of its own, so nothing it makes belongs to the code under test.
class OtherXClient {
 public:
  OtherXClient();
  ~OtherXClient();
  OtherXClient(const OtherXClient&) = delete;
  OtherXClient& operator=(const OtherXClient&) = delete;

  xcb_connection_t* connection() const { return c_; }
  xcb_screen_t* screen() const { return screen_; }
  xcb_atom_t atom(const char* name) { return x11::internAtom(c_, name); }

  // A pixmap at root depth holding `image`, for the caller to free.
  xcb_pixmap_t pixmap(const QImage& image);
  // An unmapped window in one colour; override-redirect windows are left alone by a window manager.
  xcb_window_t plainWindow(QRect rect, std::uint32_t rgb, bool overrideRedirect);
  // An unmapped window the server paints with `picture` (RGB32), so its pixels are known without drawing.
  xcb_window_t pictureWindow(QRect rect, const QImage& picture);
  // Marks `window` as process `pid`'s (_NET_WM_PID).
  void setProcess(xcb_window_t window, std::uint32_t pid);
  // WM_CLASS (instance = the class in lower case) and _NET_WM_NAME.
  void setClassAndTitle(xcb_window_t window, const char* className, const QString& title);
  // Both return once the server has done it.
  // Another program's managed window over the whole screen in `rgb`, mapped; none when the screen does not show
  // it in its frame within 30 s.
  std::optional<xcb_window_t> coverScreen(std::uint32_t rgb);
  void map(xcb_window_t window);
  void unmap(xcb_window_t window);
  // What the screen shows in `area`, as any program reads it (RGB32); null when the server does not answer.
  QImage screenArea(QRect area);
  // One pixel the screen shows (RGB, no alpha); none when the server does not answer.
  std::optional<QRgb> screenPixel(QPoint at);
  // Whether a window manager has put `window` inside a frame of its own.
  bool framed(xcb_window_t window);
  // Whether `window` and every window it lies in are mapped, so the screen shows it.
  bool viewable(xcb_window_t window);
  // Waits until `window` is viewable, woken by the server's notices of maps (a window manager's frame too), without
  // running the caller's event loop; false when `limit` passes first.
  bool waitUntilViewable(xcb_window_t window, std::chrono::milliseconds limit);
  // Where `window`'s top-left pixel lies on the root as the server has it now; none when it does not answer.
  std::optional<QPoint> rootOrigin(xcb_window_t window);
  // Its place on the root and its size as the server has them now; none when it does not answer.
  std::optional<QRect> rootGeometry(xcb_window_t window);
  // The window the window manager made active (_NET_ACTIVE_WINDOW); none without one.
  xcb_window_t activeWindow();
  // Returns once the server has handled every request sent so far.
  void sync();
  // Whether a grab of the keyboard would succeed now, that is nobody holds it; a successful probe is let go.
  bool canGrabKeyboard();
  // Holds the keyboard as a menu or a window manager does for a moment, until `letGoOfKeyboard`; both return once
  // the server has done it.
  void holdKeyboard();
  void letGoOfKeyboard();
  // Whether a client holds `keys` (as xdotool spells them: "super+alt+t", "Escape") on the root window, as a global
  // shortcut does: a grab of our own is refused then.
  bool keysGrabbed(const QString& keys);

 protected:
  xcb_connection_t* c_;
  xcb_screen_t* screen_;
};

}  // namespace pictavo::testing
