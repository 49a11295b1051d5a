#include "platform/dispatch/thread_reaper.h"

#include <condition_variable>
#include <deque>
#include <mutex>

namespace pictavo {

// Shared with the reaping thread, so a thread left at the end still finds it when its join returns.
struct ThreadReaper::State {
  std::mutex lock;
  std::condition_variable wake;
  std::condition_variable finished;
  std::deque<std::function<void()>> joins;
  bool ending = false;
  bool done = false;
};

ThreadReaper::ThreadReaper(std::chrono::milliseconds endLimit)
    : state_(std::make_shared<State>()), endLimit_(endLimit) {
  thread_ = std::thread([state = state_] {
    std::unique_lock guard(state->lock);
    while (true) {
      state->wake.wait(guard, [&] { return state->ending || !state->joins.empty(); });
      if (state->joins.empty()) break;
      std::function<void()> join = std::move(state->joins.front());
      state->joins.pop_front();
      guard.unlock();
      join();
      join = nullptr;
      guard.lock();
    }
    state->done = true;
    state->finished.notify_all();
  });
}

ThreadReaper::~ThreadReaper() {
  std::unique_lock guard(state_->lock);
  state_->ending = true;
  state_->wake.notify_one();
  if (state_->finished.wait_for(guard, endLimit_, [this] { return state_->done; })) {
    guard.unlock();
    thread_.join();
  } else {
    guard.unlock();
    thread_.detach();
  }
}

void ThreadReaper::add(std::function<void()> join) {
  {
    std::lock_guard guard(state_->lock);
    state_->joins.push_back(std::move(join));
  }
  state_->wake.notify_one();
}

}  // namespace pictavo
