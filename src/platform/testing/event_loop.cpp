#include "platform/testing/event_loop.h"

#include <QCoreApplication>
#include <QElapsedTimer>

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

}  // namespace pictavo
