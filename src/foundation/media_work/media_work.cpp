#include "foundation/media_work/media_work.h"

#include "platform/dispatch/dispatch_queue.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace pictavo::MediaWork {
namespace {

struct MediaWorkState {
  std::mutex lock;
  std::int64_t count = 0;
  std::vector<std::function<void()>> waiters;
};

MediaWorkState& mediaWorkState() {
  static auto* state = new MediaWorkState;
  return *state;
}

// Runs on the main thread: a job begun after the count emptied sends the waiter back to wait.
void checkIdle(std::function<void()> done) {
  MediaWorkState& state = mediaWorkState();
  {
    std::lock_guard guard(state.lock);
    if (state.count > 0) {
      state.waiters.push_back(std::move(done));
      return;
    }
  }
  done();
}

void endOne() {
  MediaWorkState& state = mediaWorkState();
  std::vector<std::function<void()>> ready;
  {
    std::lock_guard guard(state.lock);
    if (--state.count > 0) return;
    ready = std::exchange(state.waiters, {});
  }
  for (auto& done : ready) MainQueue::async([done = std::move(done)]() mutable { checkIdle(std::move(done)); });
}

}  // namespace

std::function<void()> begin() {
  MediaWorkState& state = mediaWorkState();
  {
    std::lock_guard guard(state.lock);
    ++state.count;
  }
  auto ended = std::make_shared<std::atomic<bool>>(false);
  return [ended] {
    if (!ended->exchange(true)) endOne();
  };
}

std::int64_t count() {
  MediaWorkState& state = mediaWorkState();
  std::lock_guard guard(state.lock);
  return state.count;
}

void whenIdle(std::function<void()> done) {
  MainQueue::async([done = std::move(done)]() mutable { checkIdle(std::move(done)); });
}

}  // namespace pictavo::MediaWork
