#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace pictavo {

class VisionMonitor;

// The cancellation token of one recognition, shared by the thread that recognises and any that may cancel.
class RecognitionCancellation {
 public:
  explicit RecognitionCancellation(std::function<bool()> condition = {}) : condition_(std::move(condition)) {}
  RecognitionCancellation(const RecognitionCancellation&) = delete;
  RecognitionCancellation& operator=(const RecognitionCancellation&) = delete;

  bool isCancelled() const;
  // Marks the token cancelled and cancels the batch running under it.
  void cancel();

  // The watchdog's side: each batch now running (false when the token was already cancelled), then none.
  bool setRunning(std::shared_ptr<VisionMonitor> monitor);
  void clearRunning();
  // A thread that waits on something else than a batch (a helper's reply) is woken by `cancel` through
  // `waker` while it is set; empty clears it.
  void setWaker(std::function<void()> waker);

 private:
  mutable std::mutex lock_;
  bool cancelled_ = false;
  std::vector<std::shared_ptr<VisionMonitor>> running_;
  std::function<bool()> condition_;
  std::function<void()> waker_;
};

// Sets a waker on a token (when there is one) for as long as it lives.
class ScopedWaker {
 public:
  ScopedWaker(RecognitionCancellation* cancellation, std::function<void()> waker) : cancellation_(cancellation) {
    if (cancellation_) cancellation_->setWaker(std::move(waker));
  }
  ~ScopedWaker() {
    if (cancellation_) cancellation_->setWaker({});
  }
  ScopedWaker(const ScopedWaker&) = delete;
  ScopedWaker& operator=(const ScopedWaker&) = delete;

 private:
  RecognitionCancellation* cancellation_;
};

}  // namespace pictavo
