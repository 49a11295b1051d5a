#pragma once

// Threads that spin until destroyed: the recording benchmarks' loaded machine. Their own CPU time is kept apart
// so that a benchmark can take it out of its process's.

#include <pthread.h>
#include <time.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace pictavo::bench {

class BusyLoop {
 public:
  explicit BusyLoop(int threads) {
    for (int i = 0; i < threads; ++i) {
      threads_.emplace_back([this] {
        volatile std::uint64_t n = 0;
        while (!stopping_) n = n + 1;
        timespec ts{};
        ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        std::lock_guard lock(mutex_);
        endedSeconds_ += double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
      });
    }
  }
  ~BusyLoop() { stop(); }
  BusyLoop(const BusyLoop&) = delete;
  BusyLoop& operator=(const BusyLoop&) = delete;

  // Ends the spinning; the CPU seconds its threads took.
  double stop() {
    stopping_ = true;
    for (auto& thread : threads_) {
      if (thread.joinable()) thread.join();
    }
    std::lock_guard lock(mutex_);
    return endedSeconds_;
  }

 private:
  std::atomic<bool> stopping_{false};
  std::mutex mutex_;
  double endedSeconds_ = 0;
  std::vector<std::thread> threads_;
};

}  // namespace pictavo::bench
