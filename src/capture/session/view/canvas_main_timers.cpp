#include "capture/session/view/canvas_main_timers.h"

#include "foundation/widgets/timing/main_timers.h"

namespace pictavo {

std::function<void()> CanvasMainTimers::schedule(std::chrono::milliseconds delay, std::function<void()> work) {
  auto handle = MainTimers::shared().schedule(delay, std::move(work));
  return [handle]() mutable { handle.cancel(); };
}

}  // namespace pictavo
