#include "capture/store/capture_work.h"

#include "capture/store/capture_document.h"
#include "platform/dispatch/thread_priority.h"

#include <cmath>
#include <set>
#include <utility>
#include <vector>

namespace pictavo {
namespace {

// Main-thread state of the capture work.
struct WorkState {
  int pending = 0;
  bool noticeShowing = false;
  std::vector<std::function<void()>> waiters;
  CaptureWork::NoticePresenter presenter;
  CaptureWork::Scheduler scheduler;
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

DispatchQueue& CaptureWork::importQueue() {
  static DispatchQueue* queue = new DispatchQueue(QStringLiteral("com.tessarine.quensor.capture-imports"));
  return *queue;
}

DispatchQueue& CaptureWork::assistantQueue() {
  static DispatchQueue* queue = [] {
    auto* made = new DispatchQueue(QStringLiteral("com.tessarine.quensor.assistant-work"));
    made->async([] { ThreadPriority::lowerCurrentThread(); });
    return made;
  }();
  return *queue;
}

int CaptureWork::pendingCount() { return workState().pending; }

double CaptureWork::workSize(const CaptureDocument& document) {
  const QSize base = document.basePixelSize();
  const double picture = double(base.width()) * base.height();
  const double scale = document.pixelScale();
  double work = document.outputPixelCount();
  std::set<std::pair<AnnotationTool, RedactionStrength>> looks;
  for (const AnnotationItem& item : document.annotations) {
    double length = 0;
    for (std::size_t i = 1; i < item.points.size(); ++i) {
      const QPointF step = item.points[i] - item.points[i - 1];
      length += std::hypot(step.x(), step.y());
    }
    work += markWork + pointWork * double(item.points.size()) + strokeWork * length * scale;
    if (item.image) work += double(item.image->size());
    if (item.tool == AnnotationTool::blur || item.tool == AnnotationTool::mosaic) looks.emplace(item.tool, item.strength);
  }
  return work + picture * double(looks.size());
}

std::function<void()> CaptureWork::hold() {
  ++workState().pending;
  auto released = std::make_shared<bool>(false);
  return [released] {
    if (*released) return;
    *released = true;
    finishOne();
  };
}

void CaptureWork::beginQueued(const QString& progress) {
  ++workState().pending;
  scheduleSlowNotice(progress);
}

void CaptureWork::scheduleSlowNotice(const QString& progress) {
  auto check = [progress] {
    WorkState& state = workState();
    if (state.pending <= 0 || state.noticeShowing || !state.presenter.show) return;
    state.noticeShowing = true;
    state.presenter.show(progress);
  };
  if (workState().scheduler) return workState().scheduler(noticeDelay, std::move(check));
  MainQueue::asyncAfter(noticeDelay, std::move(check));
}

void CaptureWork::finishOne() {
  WorkState& state = workState();
  const int before = state.pending--;
  if (before != 1) return;
  if (state.noticeShowing) {
    state.noticeShowing = false;
    if (state.presenter.hide) state.presenter.hide();
  }
  auto waiters = std::exchange(state.waiters, {});
  for (auto& waiter : waiters) waiter();
}

void CaptureWork::afterPending(std::function<void()> work) {
  if (pendingCount() <= 0) return work();
  workState().waiters.push_back(std::move(work));
}

void CaptureWork::setNoticePresenter(NoticePresenter presenter) { workState().presenter = std::move(presenter); }

void CaptureWork::setScheduler(Scheduler scheduler) { workState().scheduler = std::move(scheduler); }

}  // namespace pictavo
