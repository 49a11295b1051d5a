#pragma once

#include <functional>
#include <memory>

namespace pictavo::wayland {

// Tells of every change of the Wayland desktop's clipboard, through the compositor's data-control protocol
// (wlroots compositors, KDE). XWayland alone cannot: the compositor sets the X clipboard again each time the
// keyboard moves to another X window, so X reports changes where nobody copied anything.
class WaylandSelectionWatch {
 public:
  // Watches on a thread of its own and calls `changed` there at each change; none when the session has no
  // Wayland display or the compositor offers no data control.
  static std::unique_ptr<WaylandSelectionWatch> start(std::function<void()> changed);
  ~WaylandSelectionWatch();
  WaylandSelectionWatch(const WaylandSelectionWatch&) = delete;
  WaylandSelectionWatch& operator=(const WaylandSelectionWatch&) = delete;

  struct State;

 private:
  explicit WaylandSelectionWatch(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace pictavo::wayland
