#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace pictavo::telemetry {

// One background thread that sends. Jobs run in order; an optional tick runs every `tickInterval` while the
// thread waits (the analytics client sends its batch then). Every wait is bounded: stopping never hangs on a
// slow or dead server, it aborts the transfer under way.
class DeliveryWorker {
 public:
  using Clock = std::chrono::steady_clock;
  using Job = std::function<void(const std::atomic<bool>& abort)>;

  explicit DeliveryWorker(std::chrono::milliseconds tickInterval = std::chrono::milliseconds::zero(),
                          std::function<void()> tick = {});
  DeliveryWorker(const DeliveryWorker&) = delete;
  DeliveryWorker& operator=(const DeliveryWorker&) = delete;
  // Aborts at once: pending jobs are dropped.
  ~DeliveryWorker();

  void post(Job job);
  // Waits until every job posted so far has run, at most until `deadline`; answers whether they all ran.
  bool drain(Clock::time_point deadline);
  // Drains until `deadline`, then aborts what is left and joins the thread. Later posts are dropped.
  void stop(Clock::time_point deadline);

 private:
  void run();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  std::deque<Job> jobs_;
  bool busy_ = false;
  bool stopping_ = false;
  std::atomic<bool> abort_{false};
  std::chrono::milliseconds tickInterval_;
  std::function<void()> tick_;
  std::thread thread_;
};

}  // namespace pictavo::telemetry
