#include "recognition/recognition_cancellation.h"

#include "recognition/vision_engine.h"

namespace pictavo {

bool RecognitionCancellation::isCancelled() const {
  {
    std::lock_guard guard(lock_);
    if (cancelled_) return true;
  }
  return condition_ && condition_();
}

void RecognitionCancellation::cancel() {
  std::vector<std::shared_ptr<VisionMonitor>> running;
  std::function<void()> waker;
  {
    std::lock_guard guard(lock_);
    cancelled_ = true;
    running = running_;
    waker = waker_;
  }
  for (const auto& monitor : running) monitor->cancel();
  if (waker) waker();
}

void RecognitionCancellation::setWaker(std::function<void()> waker) {
  std::lock_guard guard(lock_);
  waker_ = std::move(waker);
}

bool RecognitionCancellation::setRunning(std::shared_ptr<VisionMonitor> monitor) {
  std::lock_guard guard(lock_);
  if (cancelled_) return false;
  running_.push_back(std::move(monitor));
  return true;
}

void RecognitionCancellation::clearRunning() {
  std::lock_guard guard(lock_);
  running_.clear();
}

}  // namespace pictavo
