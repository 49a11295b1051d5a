#include "editor/canvas/editor_warm_up.h"

#include <QThreadPool>

#include <mutex>

namespace pictavo::EditorWarmUp {

namespace {
struct WarmUpState {
  std::mutex mutex;
  bool started = false;
  std::function<bool()> skips;
  std::function<void()> job;
};
WarmUpState& warmUpState() {
  static WarmUpState state;
  return state;
}
}  // namespace

void setJob(std::function<void()> job) {
  std::lock_guard lock(warmUpState().mutex);
  warmUpState().job = std::move(job);
}

bool hasJob() {
  std::lock_guard lock(warmUpState().mutex);
  return bool(warmUpState().job);
}

void setSkipsWarmUp(std::function<bool()> skips) {
  std::lock_guard lock(warmUpState().mutex);
  warmUpState().skips = std::move(skips);
}

bool skipsNow() {
  std::function<bool()> skips;
  {
    std::lock_guard lock(warmUpState().mutex);
    skips = warmUpState().skips;
  }
  return skips && skips();
}

bool hasStartedForTesting() {
  std::lock_guard lock(warmUpState().mutex);
  return warmUpState().started;
}

void start(std::function<void()> completion) {
  if (skipsNow()) {
    if (completion) completion();
    return;
  }
  auto& state = warmUpState();
  std::function<void()> job;
  {
    std::unique_lock lock(state.mutex);
    if (state.started) {
      lock.unlock();
      if (completion) completion();
      return;
    }
    state.started = true;
    job = state.job;
  }
  QThreadPool::globalInstance()->start([job = std::move(job), completion = std::move(completion)] {
    if (job) job();
    if (completion) completion();
  });
}

}  // namespace pictavo::EditorWarmUp
