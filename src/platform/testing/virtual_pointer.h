#pragma once

#include <memory>
#include <string>

struct wl_display;
struct wl_proxy;

namespace pictavo::testing {

// A pointer attached to a wlroots desktop through its virtual-pointer protocol, as a mouse plugged in stays.
// A seat offers its clients a pointer only while one is attached, so XWayland's clients see none without it.
// The desktop draws its pointer from then on, into every picture of the screen where it has no cursor plane
// (a headless one). Coordinates are the desktop layout's, inside the extent given at attach.
class VirtualPointer {
 public:
  // Connects to WAYLAND_DISPLAY; null with `error` set when the desktop offers no virtual pointers.
  static std::unique_ptr<VirtualPointer> attach(int layoutWidth, int layoutHeight, std::string* error = nullptr);
  ~VirtualPointer();
  VirtualPointer(const VirtualPointer&) = delete;
  VirtualPointer& operator=(const VirtualPointer&) = delete;

  // Each returns once the desktop has taken the event.
  bool moveTo(int x, int y);
  bool press();
  bool release();
  // Presses at the start, moves there in even steps and releases: a drag as a hand makes it.
  bool drag(int fromX, int fromY, int toX, int toY, int steps = 4);

 private:
  VirtualPointer() = default;
  bool button(bool down);
  bool sync();

  wl_display* display_ = nullptr;
  wl_proxy* registry_ = nullptr;
  wl_proxy* seat_ = nullptr;
  wl_proxy* manager_ = nullptr;
  wl_proxy* pointer_ = nullptr;
  int width_ = 0;
  int height_ = 0;
  unsigned time_ = 0;
};

}  // namespace pictavo::testing
