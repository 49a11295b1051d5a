#pragma once

#include "capture/session/model/canvas_chrome.h"

namespace pictavo {

// The canvas model's delayed work on the shared main-thread timers.
class CanvasMainTimers : public CanvasTimers {
 public:
  std::function<void()> schedule(std::chrono::milliseconds delay, std::function<void()> work) override;
};

}  // namespace pictavo
