#include "platform/testing/event_loop.h"

#include <QAbstractAnimation>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <thread>

namespace pictavo {

bool processEventsUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  if (done()) return true;
  QElapsedTimer timer;
  timer.start();
  // Sleeps until the next event rather than spinning, which took a core from the work waited for. The tick wakes
  // it to look again at what changes without an event here: another thread's count, a file, another process.
  QTimer tick;
  tick.start(5);
  while (timer.elapsed() <= limit.count()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    // Then what that set going, and what that posts in turn, before looking.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    if (done()) return true;
  }
  return done();
}

bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return done();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

bool processEventsUntilAnimationsEnd(const QObject& root, std::chrono::milliseconds limit) {
  return processEventsUntil(
      [&] {
        const auto animations = root.findChildren<QAbstractAnimation*>();
        return std::none_of(animations.begin(), animations.end(),
                            [](const QAbstractAnimation* a) { return a->state() == QAbstractAnimation::Running; });
      },
      limit);
}

}  // namespace pictavo
