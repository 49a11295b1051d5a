#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace pictavo::imagelib {

// A process-wide pool for the optimiser's candidates. The caller of parallelFor works through the items too
// and never waits for a helper that has not started, so nested or concurrent calls cannot deadlock.
class WorkPool {
 public:
  static WorkPool& shared();

  // Runs body(i) for every i below count, spread over the pool; rethrows the first exception. A caller at a
  // lower priority than the process's main thread runs them all itself.
  void parallelFor(std::size_t count, const std::function<void(std::size_t)>& body);

  // True when parallelFor would run everything on the calling thread.
  static bool callerWorksAlone();

  ~WorkPool();

 private:
  explicit WorkPool(unsigned threads);
  void run();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace pictavo::imagelib
