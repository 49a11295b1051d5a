#pragma once

#include <atomic>

namespace pictavo {

// Background work that the caller may cancel; a cancelled operation never calls back. Any thread.
class BackgroundOperation {
 public:
  void cancel() { cancelled_ = true; }
  bool isCancelled() const { return cancelled_; }

 private:
  std::atomic<bool> cancelled_{false};
};

}  // namespace pictavo
