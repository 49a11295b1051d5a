#include "capture/store/capture_work.h"

#include "capture/store/store_text.h"

#include <vector>

namespace pictavo {
namespace {

// Main-thread state of the capture work.
struct WorkState {
  int pending = 0;
  bool noticeShowing = false;
  std::vector<std::function<void()>> idleWaiters;
  CaptureWork::NoticePresenter presenter;
};

WorkState& workState() {
  static WorkState state;
  return state;
}

}  // namespace

DispatchQueue& CaptureWork::queue() {
  static DispatchQueue* queue = new DispatchQueue(QStringLiteral("com.tessarine.quensor.capture-work"));
  return *queue;
}

int CaptureWork::pendingCount() { return workState().pending; }

void CaptureWork::beginPending(const QString& progress) {
  ++workState().pending;
  scheduleSlowNotice(progress);
}

void CaptureWork::scheduleSlowNotice(const QString& progress) {
  MainQueue::asyncAfter(std::chrono::milliseconds(300), [progress] {
    WorkState& state = workState();
    if (state.pending <= 0 || state.noticeShowing || !state.presenter.show) return;
    state.noticeShowing = true;
    state.presenter.show(progress);
  });
}

void CaptureWork::finishPending() {
  WorkState& state = workState();
  --state.pending;
  if (state.pending != 0) return;
  if (state.noticeShowing) {
    state.noticeShowing = false;
    if (state.presenter.hide) state.presenter.hide();
  }
  auto waiters = std::move(state.idleWaiters);
  state.idleWaiters.clear();
  for (auto& waiter : waiters) waiter();
}

void CaptureWork::whenIdle(std::function<void()> work) {
  if (pendingCount() < 1) {
    work();
    return;
  }
  workState().idleWaiters.push_back(std::move(work));
}

void CaptureWork::setNoticePresenter(NoticePresenter presenter) { workState().presenter = std::move(presenter); }

}  // namespace pictavo
