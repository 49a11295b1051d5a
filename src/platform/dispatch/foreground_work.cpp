#include "platform/dispatch/foreground_work.h"

#include <condition_variable>
#include <mutex>

namespace pictavo::ForegroundWork {
namespace {

struct Running {
  std::mutex lock;
  std::condition_variable ended;
  int open = 0;
};

Running& running() {
  static auto* state = new Running;
  return *state;
}

}  // namespace

Scope::Scope() {
  std::lock_guard guard(running().lock);
  ++running().open;
}

Scope::~Scope() {
  {
    std::lock_guard guard(running().lock);
    --running().open;
  }
  running().ended.notify_all();
}

void waitUntilNone() {
  std::unique_lock guard(running().lock);
  running().ended.wait(guard, [] { return running().open == 0; });
}

bool anyOpen() {
  std::lock_guard guard(running().lock);
  return running().open > 0;
}

}  // namespace pictavo::ForegroundWork
