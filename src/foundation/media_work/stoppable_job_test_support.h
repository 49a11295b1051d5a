#pragma once

#include "foundation/media_work/media_work.h"

#include <condition_variable>
#include <memory>
#include <mutex>

namespace pictavo::testsupport {

// A job that runs until it is told to stop, as an export runs until cancelled: longer than any wait. Its state
// outlives the test, since a cancel may come after the work ended.
struct StoppableJob {
  struct State {
    std::mutex lock;
    std::condition_variable changed;
    bool stop = false;
    bool returned = false;
    int cancels = 0;
  };
  std::shared_ptr<State> state = std::make_shared<State>();

  void spawn(QString subject = {}) {
    MediaWork::spawn(
        QStringLiteral("Orbeni.test.job"),
        [state = state] {
          std::unique_lock guard(state->lock);
          state->changed.wait(guard, [&] { return state->stop; });
          state->returned = true;
        },
        [state = state] {
          std::lock_guard guard(state->lock);
          ++state->cancels;
          state->stop = true;
          state->changed.notify_all();
        },
        MediaWork::Priority::background, std::move(subject));
  }
  // Lets the work return by itself.
  void finish() {
    std::lock_guard guard(state->lock);
    state->stop = true;
    state->changed.notify_all();
  }
  int cancels() const {
    std::lock_guard guard(state->lock);
    return state->cancels;
  }
  bool returned() const {
    std::lock_guard guard(state->lock);
    return state->returned;
  }
};

}  // namespace pictavo::testsupport
