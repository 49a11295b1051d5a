#pragma once

// A window over the whole screen of an X connection, shown in one colour at a time: what the live recording
// benchmarks put in front of the recorder.

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>

namespace pictavo::bench {

// Maps an unmanaged window over the whole first screen in `rgb`, or over all of it but `bareBand` rows at the
// bottom.
inline xcb_window_t mapScreenWindow(xcb_connection_t* c, std::uint32_t rgb, int bareBand = 0) {
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  const xcb_window_t window = xcb_generate_id(c);
  const std::uint32_t values[] = {rgb, 1};
  xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, screen->width_in_pixels,
                    std::uint16_t(screen->height_in_pixels - bareBand), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                    XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
  xcb_map_window(c, window);
  xcb_flush(c);
  return window;
}

// Shows the window in `rgb`; returns once the server has painted it (the round trip comes back after the clear).
inline void paintScreenWindow(xcb_connection_t* c, xcb_window_t window, std::uint32_t rgb) {
  xcb_change_window_attributes(c, window, XCB_CW_BACK_PIXEL, &rgb);
  xcb_clear_area(c, 0, window, 0, 0, 0, 0);
  std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

}  // namespace pictavo::bench
