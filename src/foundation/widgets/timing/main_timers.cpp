#include "foundation/widgets/timing/main_timers.h"

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>

namespace pictavo {

struct MainTimers::Handle::State {
  Work work;
  bool cancelled = false;
  bool done = false;
};

void MainTimers::Handle::cancel() {
  if (state_) {
    state_->cancelled = true;
    state_->work = nullptr;
  }
  state_.reset();
}

bool MainTimers::Handle::isPending() const { return state_ && !state_->cancelled && !state_->done; }

MainTimers::Handle MainTimers::schedule(std::chrono::milliseconds delay, Work work) {
  Handle handle;
  handle.state_ = std::make_shared<Handle::State>();
  handle.state_->work = std::move(work);
  arm(Entry{now() + std::max(delay, std::chrono::milliseconds(0)), nextOrder_++, handle.state_});
  return handle;
}

void MainTimers::fire(const Entry& entry) {
  const auto& state = entry.state;
  if (!state || state->cancelled || state->done) return;
  state->done = true;
  Work work = std::move(state->work);
  if (work) work();
}

namespace {

class QtMainTimers : public MainTimers {
 public:
  Clock::time_point now() const override { return Clock::now(); }

 protected:
  void arm(Entry entry) override {
    const auto delay = std::chrono::ceil<std::chrono::milliseconds>(entry.due - Clock::now());
    QTimer::singleShot(std::max(delay, std::chrono::milliseconds(0)), QCoreApplication::instance(),
                       [entry] { fire(entry); });
  }
};

MainTimers* installedTimers = nullptr;

}  // namespace

MainTimers& MainTimers::shared() {
  static QtMainTimers real;
  return installedTimers ? *installedTimers : real;
}

void MainTimers::setShared(MainTimers* timers) { installedTimers = timers; }

void ManualMainTimers::arm(Entry entry) { entries_.push_back(std::move(entry)); }

void ManualMainTimers::advance(std::chrono::milliseconds by) {
  const auto target = now_ + by;
  for (;;) {
    auto due = std::min_element(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) {
      return a.due != b.due ? a.due < b.due : a.order < b.order;
    });
    if (due == entries_.end() || due->due > target) break;
    Entry entry = *due;
    entries_.erase(due);
    now_ = std::max(now_, entry.due);
    fire(entry);
  }
  now_ = target;
}

std::size_t ManualMainTimers::pendingCount() const {
  return std::count_if(entries_.begin(), entries_.end(), [](const Entry& e) {
    const auto& state = e.state;
    return state && !state->cancelled && !state->done;
  });
}

}  // namespace pictavo
