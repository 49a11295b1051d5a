#include "foundation/image/pixel_memory.h"

#include <QCoreApplication>
#include <QThreadPool>
#include <QTimer>

#include <malloc.h>

namespace pictavo::PixelMemory {

void releaseFreePages() { malloc_trim(0); }

QObject* releaseFreePagesEvery(std::chrono::milliseconds period) {
  auto* timer = new QTimer(QCoreApplication::instance());
  timer->setInterval(period);
  // Late by a few seconds costs nothing; waking the idle process exactly on time would.
  timer->setTimerType(Qt::VeryCoarseTimer);
  QObject::connect(timer, &QTimer::timeout, timer, [] { QThreadPool::globalInstance()->start(releaseFreePages); });
  timer->start();
  return timer;
}

}  // namespace pictavo::PixelMemory
