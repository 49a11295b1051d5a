#pragma once

#include <functional>
#include <memory>

namespace pictavo {

// Calls `moved` on the main thread for every pointer motion anywhere on the X11 screen (XInput 2 raw motion
// on the root window), until the handle is dropped. None when the display offers no XInput 2.
std::shared_ptr<void> watchPointerMotion(std::function<void()> moved);

}  // namespace pictavo
