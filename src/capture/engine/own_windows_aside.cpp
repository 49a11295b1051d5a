#include "capture/engine/own_windows_aside.h"

#include "platform/x11/own_window_mapping.h"
#include "platform/x11/window_contents.h"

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
// Points a side of a window's look, and how near a picture's colour must come to count as the window's.
constexpr int kSamplesPerSide = 16;
constexpr int kColourSlack = 12;

int holds = 0;
std::uint64_t moves = 0;
// Captures in flight with our windows aside: the first to finish must not bring a window back over a screen that
// another is still taking.
int openAsides = 0;
std::vector<QPointer<QWindow>>& heldBack() {
  static std::vector<QPointer<QWindow>> windows;
  return windows;
}
// Windows the application brought to the front while a Hold lives (the overlay itself): another capture that takes
// one off puts it back when done, or the overlay would stay off until it ends, which only its own keys can do.
struct Front {
  QPointer<QWindow> window;
  std::function<void()> whenBack;
};
std::vector<Front>& inFront() {
  static std::vector<Front> windows;
  return windows;
}

// Windows taken off by the captures in flight, with their looks: a capture that starts while they are still going
// finds nothing of ours shown, yet must wait for them to leave the screen as the capture that hid them does.
struct Going {
  QPointer<QWindow> window;
  OwnWindowsAside::Look look;
};
std::vector<Going>& going() {
  static std::vector<Going> windows;
  return windows;
}

// On X our windows are taken off behind Qt's back, so Qt keeps saying whether the application still shows one;
// Qt's own hide would hide the widget too, and showing it again brought back a window the application had closed
// meanwhile (a card dismissed, History closed), standing there with nothing drawn. Without X (offscreen tests) Qt
// takes them off.
bool takenOffBehindQt = false;
std::vector<QPointer<QWindow>>& takenOff() {
  static std::vector<QPointer<QWindow>> windows;
  return windows;
}

void takeOff(QWindow& window) {
  std::erase_if(takenOff(), [](const QPointer<QWindow>& w) { return w.isNull(); });
  takenOff().push_back(&window);
  takenOffBehindQt = x11::unmapOwnWindow(std::uint32_t(window.winId()));
  if (!takenOffBehindQt) window.hide();
  ++moves;
}

// Back on the screen if it is still off and the application still shows it. False when it was not off.
bool putBack(QWindow& window) {
  const auto at = std::find(takenOff().begin(), takenOff().end(), &window);
  if (at == takenOff().end()) return false;
  takenOff().erase(at);
  if (takenOffBehindQt) {
    if (!window.isVisible()) return true;  // hidden by the application since
    // Through Qt, so the window is shown as any show does it (sway's card placement follows its show).
    window.hide();
    window.show();
  } else {
    if (window.isVisible()) return true;
    window.show();
  }
  ++moves;
  return true;
}

void showAgain(const std::vector<QPointer<QWindow>>& windows) {
  // A capture still waiting when the application quits ends with it; its windows are going, not coming back.
  if (QCoreApplication::closingDown()) return;
  for (const QPointer<QWindow>& window : windows) {
    if (window) putBack(*window);
  }
}

}  // namespace

OwnWindowsAside::OwnWindowsAside(OwnWindowsAside&& other) noexcept
    : windows_(std::move(other.windows_)), open_(std::exchange(other.open_, false)), looks_(std::move(other.looks_)) {}

OwnWindowsAside::~OwnWindowsAside() { restore(); }

OwnWindowsAside OwnWindowsAside::over(const CaptureExclusion::Pins& pins, const QRectF& rect) {
  OwnWindowsAside aside;
  aside.open_ = true;
  ++openAsides;
  const std::vector<std::uint32_t> numbers =
      CaptureExclusion::ownWindowsOnScreen(CaptureExclusion::ownWindows(), pins, rect);
  for (const Going& other : going()) {
    if (!other.window) continue;
    aside.windows_.push_back(other.window);
    aside.looks_.push_back(other.look);
  }
  std::vector<QPointer<QWindow>> taken;
  for (QWindow* window : QGuiApplication::topLevelWindows()) {
    if (!window->handle() || window->winId() == 0) continue;
    if (std::find(numbers.begin(), numbers.end(), std::uint32_t(window->winId())) == numbers.end()) continue;
    Look look = lookOf(x11::ownWindowContents(std::uint32_t(window->winId())), window->geometry());
    going().push_back({window, look});
    aside.looks_.push_back(std::move(look));
    aside.windows_.push_back(window);
    taken.push_back(window);
  }
  for (const QPointer<QWindow>& window : taken) takeOff(*window);
  return aside;
}

OwnWindowsAside::Look OwnWindowsAside::lookOf(const QImage& shown, const QRect& geometry) {
  Look look;
  if (shown.isNull() || geometry.isEmpty()) return look;
  const QImage pixels = shown.convertToFormat(QImage::Format_ARGB32);
  for (int row = 0; row < kSamplesPerSide; ++row) {
    for (int column = 0; column < kSamplesPerSide; ++column) {
      const double u = (column + 0.5) / kSamplesPerSide;
      const double v = (row + 0.5) / kSamplesPerSide;
      const QRgb colour = pixels.pixel(std::min(int(u * pixels.width()), pixels.width() - 1),
                                       std::min(int(v * pixels.height()), pixels.height() - 1));
      // Where the window is see-through, the desktop decides what the picture shows.
      if (qAlpha(colour) < 255) continue;
      look.push_back({QPoint(geometry.x() + int(u * geometry.width()), geometry.y() + int(v * geometry.height())),
                      colour});
    }
  }
  return look;
}

bool OwnWindowsAside::showIn(const std::vector<Look>& looks, const QImage& picture, const QRectF& area,
                             const std::vector<QRect>& above) {
  if (picture.isNull() || area.isEmpty()) return false;
  const auto near = [](QRgb a, QRgb b) {
    return std::abs(qRed(a) - qRed(b)) <= kColourSlack && std::abs(qGreen(a) - qGreen(b)) <= kColourSlack &&
           std::abs(qBlue(a) - qBlue(b)) <= kColourSlack;
  };
  return std::ranges::any_of(looks, [&](const Look& look) {
    int seen = 0;
    int alike = 0;
    for (const Sample& sample : look) {
      if (!area.contains(sample.place) ||
          std::ranges::any_of(above, [&](const QRect& r) { return r.contains(sample.place); }))
        continue;
      const int x = int((sample.place.x() - area.x()) * picture.width() / area.width());
      const int y = int((sample.place.y() - area.y()) * picture.height() / area.height());
      if (!picture.rect().contains(x, y)) continue;
      ++seen;
      alike += near(picture.pixel(x, y), sample.colour);
    }
    // Nearly every point alike: a desktop that happens to share a few of the window's colours is no window.
    return seen >= 8 && alike * 10 >= seen * 9;
  });
}

bool OwnWindowsAside::showNow(QWindow* window, std::function<void()> whenBack) {
  if (!window) return false;
  if (holds > 0) {
    std::erase_if(inFront(), [window](const Front& front) { return front.window == window; });
    inFront().push_back({window, std::move(whenBack)});
  }
  return putBack(*window);
}

bool OwnWindowsAside::unsettledSince(std::uint64_t mark) { return openAsides > 0 || moves != mark; }

std::uint64_t OwnWindowsAside::mark() { return moves; }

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
  if (openAsides > 0) return;
  going().clear();
  if (holds == 0) return showAgain(std::exchange(heldBack(), {}));
  std::vector<QPointer<QWindow>> front;
  std::vector<std::function<void()>> backs;
  std::erase_if(heldBack(), [&](const QPointer<QWindow>& w) {
    const auto found = std::ranges::find(inFront(), w, &Front::window);
    if (found == inFront().end()) return false;
    front.push_back(w);
    if (found->whenBack) backs.push_back(found->whenBack);
    return true;
  });
  showAgain(front);
  for (const std::function<void()>& back : backs) back();
}

OwnWindowsAside::Hold::Hold() { ++holds; }

OwnWindowsAside::Hold::~Hold() {
  if (--holds > 0) return;
  inFront().clear();
  if (openAsides > 0) return;
  showAgain(std::exchange(heldBack(), {}));
}

}  // namespace pictavo
