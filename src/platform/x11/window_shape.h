#pragma once

#include <QRegion>

#include <cstdint>
#include <optional>

struct xcb_connection_t;

namespace pictavo::x11 {

// The part of the screen a window covers: its bounding shape, or its whole rectangle with its border where it
// sets none. Asked on construction and read by take(), so that the shapes of many windows, and other
// requests, come in one round trip. Needs XFixes 2 agreed on the connection.
class WindowShape {
 public:
  WindowShape(xcb_connection_t* connection, std::uint32_t window);
  WindowShape(const WindowShape&) = delete;
  WindowShape& operator=(const WindowShape&) = delete;
  WindowShape(WindowShape&& other) noexcept;
  WindowShape& operator=(WindowShape&&) = delete;
  ~WindowShape();

  // In the window's own coordinates (its origin inside the border); none when the window is gone.
  std::optional<QRegion> take();

 private:
  xcb_connection_t* c_;
  std::uint32_t region_ = 0;
  unsigned int fetch_ = 0;  // the fetch's sequence; 0 once read
};

}  // namespace pictavo::x11
