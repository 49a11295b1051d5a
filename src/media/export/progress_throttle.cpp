#include "media/export/progress_throttle.h"

#include "platform/dispatch/dispatch_queue.h"

#include <chrono>

namespace pictavo {

ProgressThrottle::ProgressThrottle(Handler handler, Post post)
    : handler_(std::move(handler)),
      post_(post ? std::move(post) : Post([](std::function<void()> work) { MainQueue::async(std::move(work)); })) {}

void ProgressThrottle::report(double fraction) {
  if (!handler_) return;
  const double now =
      std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
  {
    std::lock_guard guard(lock_);
    if (!(fraction > last_) || (fraction < 1.0 && now - lastTime_ < 0.05)) return;
    last_ = fraction;
    lastTime_ = now;
  }
  post_([handler = handler_, fraction] { handler(fraction); });
}

}  // namespace pictavo
