#include "telemetry/delivery_worker.h"

#include <pthread.h>

namespace pictavo::telemetry {

DeliveryWorker::DeliveryWorker(std::chrono::milliseconds tickInterval, std::function<void()> tick)
    : tickInterval_(tickInterval), tick_(std::move(tick)) {
  thread_ = std::thread([this] { run(); });
}

DeliveryWorker::~DeliveryWorker() { stop(Clock::now()); }

void DeliveryWorker::post(Job job) {
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    jobs_.push_back(std::move(job));
  }
  wake_.notify_one();
}

bool DeliveryWorker::drain(Clock::time_point deadline) {
  std::unique_lock lock(mutex_);
  return idle_.wait_until(lock, deadline, [this] { return jobs_.empty() && !busy_; });
}

void DeliveryWorker::stop(Clock::time_point deadline) {
  drain(deadline);
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    jobs_.clear();
  }
  abort_ = true;
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void DeliveryWorker::run() {
  pthread_setname_np(pthread_self(), "telemetry-send");
  std::unique_lock lock(mutex_);
  auto nextTick = Clock::now() + tickInterval_;
  while (!stopping_) {
    if (jobs_.empty()) {
      if (tick_ && tickInterval_.count() > 0) {
        if (!wake_.wait_until(lock, nextTick, [this] { return stopping_ || !jobs_.empty(); })) {
          nextTick = Clock::now() + tickInterval_;
          busy_ = true;
          lock.unlock();
          tick_();
          lock.lock();
          busy_ = false;
          if (jobs_.empty()) idle_.notify_all();
        }
      } else {
        wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
      }
      continue;
    }
    Job job = std::move(jobs_.front());
    jobs_.pop_front();
    busy_ = true;
    lock.unlock();
    job(abort_);
    lock.lock();
    busy_ = false;
    if (jobs_.empty()) idle_.notify_all();
  }
  busy_ = false;
  idle_.notify_all();
}

}  // namespace pictavo::telemetry
