#pragma once

#include <functional>
#include <mutex>
#include <vector>

namespace pictavo {

// The cancel handle of one running export, shared by the run and whoever may stop it. Cancelled at most once.
class VideoExportTask {
 public:
  bool isCancelled() const;
  // Runs `handler` at the cancel, or at once when already cancelled; never under the lock.
  void onCancel(std::function<void()> handler);
  // Runs the registered handlers in order on the calling thread; a second cancel does nothing.
  void cancel();
  // Drops the handlers: the run they would stop is over.
  void clearHandlers();

 private:
  mutable std::mutex lock_;
  bool cancelled_ = false;
  std::vector<std::function<void()>> handlers_;
};

}  // namespace pictavo
