#include "capture/engine/own_windows_aside.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <utility>

namespace pictavo {
namespace {

// About two frames at 60 Hz: the compositor learns of the unmapped windows and draws a frame without them.
constexpr int kFrameMs = 35;
constexpr int kPollMs = 10;
constexpr int kLimitMs = 1000;

int holds = 0;
// Captures in flight with our windows aside: the first to finish must not bring a window back over a screen that
// another is still taking.
int openAsides = 0;
std::vector<QPointer<QWindow>>& heldBack() {
  static std::vector<QPointer<QWindow>> windows;
  return windows;
}

void showAgain(const std::vector<QPointer<QWindow>>& windows) {
  for (const QPointer<QWindow>& window : windows) {
    if (window && !window->isVisible()) window->show();
  }
}

}  // namespace

OwnWindowsAside::OwnWindowsAside(OwnWindowsAside&& other) noexcept
    : windows_(std::move(other.windows_)), open_(std::exchange(other.open_, false)) {}

OwnWindowsAside::~OwnWindowsAside() { restore(); }

OwnWindowsAside OwnWindowsAside::over(const CaptureExclusion::Pins& pins, const QRectF& rect) {
  OwnWindowsAside aside;
  aside.open_ = true;
  ++openAsides;
  const std::vector<std::uint32_t> numbers =
      CaptureExclusion::ownWindowsOnScreen(CaptureExclusion::ownWindows(), pins, rect);
  for (QWindow* window : QGuiApplication::topLevelWindows()) {
    if (!window->handle() || window->winId() == 0) continue;
    if (std::find(numbers.begin(), numbers.end(), std::uint32_t(window->winId())) == numbers.end()) continue;
    window->hide();
    aside.windows_.push_back(window);
  }
  return aside;
}

std::vector<std::uint32_t> OwnWindowsAside::ids() const {
  std::vector<std::uint32_t> numbers;
  for (const QPointer<QWindow>& window : windows_)
    if (window) numbers.push_back(std::uint32_t(window->winId()));
  return numbers;
}

void OwnWindowsAside::whenGone(std::function<void()> then) const {
  if (windows_.empty()) return then();
  auto timer = std::make_shared<QElapsedTimer>();
  timer->start();
  auto poll = std::make_shared<std::function<void()>>();
  *poll = [windows = windows_, timer, then = std::move(then), weakPoll = std::weak_ptr(poll)] {
    const bool gone = std::none_of(windows.begin(), windows.end(),
                                   [](const QPointer<QWindow>& w) { return w && w->isExposed(); });
    if (gone || timer->elapsed() > kLimitMs) {
      QTimer::singleShot(kFrameMs, then);
      return;
    }
    if (auto next = weakPoll.lock()) QTimer::singleShot(kPollMs, [next] { (*next)(); });
  };
  // The first check runs after the hide has reached the display server; the function keeps itself alive only
  // through the timer that calls it next.
  QTimer::singleShot(kPollMs, [poll] { (*poll)(); });
}

void OwnWindowsAside::restore() {
  if (!std::exchange(open_, false)) return;
  --openAsides;
  heldBack().insert(heldBack().end(), windows_.begin(), windows_.end());
  windows_.clear();
  if (holds == 0 && openAsides == 0) showAgain(std::exchange(heldBack(), {}));
}

OwnWindowsAside::Hold::Hold() { ++holds; }

OwnWindowsAside::Hold::~Hold() {
  if (--holds > 0 || openAsides > 0) return;
  showAgain(std::exchange(heldBack(), {}));
}

}  // namespace pictavo
