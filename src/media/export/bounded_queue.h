#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>

namespace pictavo {

// A queue of at most `capacity` items between two threads of an export. A full queue makes the producer wait (so
// a fast stage never runs far ahead of a slow one); closing lets the consumer take what is left; aborting wakes
// both sides at once and drops the rest.
template <typename T>
class BoundedQueue {
 public:
  explicit BoundedQueue(std::size_t capacity) : capacity_(capacity < 1 ? 1 : capacity) {}

  // False when the queue was closed or aborted: the item is not taken.
  bool push(T item) {
    std::unique_lock guard(lock_);
    roomy_.wait(guard, [&] { return items_.size() < capacity_ || closed_ || aborted_; });
    if (closed_ || aborted_) return false;
    items_.push_back(std::move(item));
    filled_.notify_one();
    return true;
  }

  // None once the queue is closed and empty, or aborted.
  std::optional<T> pop() {
    std::unique_lock guard(lock_);
    filled_.wait(guard, [&] { return !items_.empty() || closed_ || aborted_; });
    if (aborted_ || items_.empty()) return std::nullopt;
    T item = std::move(items_.front());
    items_.pop_front();
    roomy_.notify_one();
    return item;
  }

  void close() {
    std::lock_guard guard(lock_);
    closed_ = true;
    filled_.notify_all();
    roomy_.notify_all();
  }

  void abort() {
    std::lock_guard guard(lock_);
    aborted_ = true;
    items_.clear();
    filled_.notify_all();
    roomy_.notify_all();
  }

 private:
  std::mutex lock_;
  std::condition_variable filled_, roomy_;
  std::deque<T> items_;
  const std::size_t capacity_;
  bool closed_ = false;
  bool aborted_ = false;
};

}  // namespace pictavo
