#include "platform/x11/wheel_poster.h"

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <cstdlib>

namespace pictavo::x11 {

namespace {

// A connection of its own, opened on first use and kept: posting must not wait on Qt's event queue.
struct WheelConnection {
  xcb_connection_t* c = nullptr;
  xcb_window_t root = 0;
  bool xtest = false;

  WheelConnection() {
    int screenNumber = 0;
    c = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(c)) return;
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screenNumber && screens.rem; ++i) xcb_screen_next(&screens);
    if (!screens.rem) return;
    root = screens.data->root;
    xcb_test_get_version_reply_t* version =
        xcb_test_get_version_reply(c, xcb_test_get_version(c, 2, 2), nullptr);
    xtest = version != nullptr;
    std::free(version);
  }
  ~WheelConnection() {
    if (c) xcb_disconnect(c);
  }
};

WheelConnection& connection() {
  static WheelConnection shared;
  return shared;
}

}  // namespace

bool WheelPoster::isAvailable() { return connection().xtest; }

bool WheelPoster::post(QPoint rootPixel, Direction direction, int clicks) {
  WheelConnection& w = connection();
  if (!w.xtest || clicks < 1) return false;
  xcb_warp_pointer(w.c, XCB_NONE, w.root, 0, 0, 0, 0, std::int16_t(rootPixel.x()), std::int16_t(rootPixel.y()));
  const auto button = std::uint8_t(direction);
  for (int i = 0; i < clicks; ++i) {
    xcb_test_fake_input(w.c, XCB_BUTTON_PRESS, button, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(w.c, XCB_BUTTON_RELEASE, button, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
  }
  std::free(xcb_get_input_focus_reply(w.c, xcb_get_input_focus(w.c), nullptr));
  return !xcb_connection_has_error(w.c);
}

}  // namespace pictavo::x11
