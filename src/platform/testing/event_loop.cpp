#include "platform/testing/event_loop.h"

#include <QAbstractAnimation>
#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>

namespace pictavo {

bool processEventsUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > limit.count()) return done();
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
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
