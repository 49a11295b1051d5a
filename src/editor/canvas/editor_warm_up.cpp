#include "editor/canvas/editor_warm_up.h"

#include "platform/dispatch/dispatch_queue.h"

#include <QThreadPool>

#include <mutex>

namespace pictavo::EditorWarmUp {

namespace {
struct WarmUpState {
  std::mutex mutex;
  bool started = false;
  std::function<bool()> skips;
};
WarmUpState& warmUpState() {
  static WarmUpState state;
  return state;
}
}  // namespace

void setSkipsWarmUp(std::function<bool()> skips) {
  std::lock_guard lock(warmUpState().mutex);
  warmUpState().skips = std::move(skips);
}

bool hasStartedForTesting() {
  std::lock_guard lock(warmUpState().mutex);
  return warmUpState().started;
}

void start(std::function<void()> completion) {
  auto& state = warmUpState();
  std::function<bool()> skips;
  {
    std::lock_guard lock(state.mutex);
    skips = state.skips;
  }
  if (skips && skips()) {
    if (completion) completion();
    return;
  }
  {
    std::unique_lock lock(state.mutex);
    if (state.started) {
      lock.unlock();
      if (completion) completion();
      return;
    }
    state.started = true;
  }
  // No video scene renderer exists yet to warm up; the flag and the completion keep their order.
  QThreadPool::globalInstance()->start([completion = std::move(completion)] {
    if (completion) completion();
  });
}

}  // namespace pictavo::EditorWarmUp
