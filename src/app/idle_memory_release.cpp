#include "app/idle_memory_release.h"

#include "capture/store/capture_work.h"
#include "foundation/media_work/media_work.h"
#include "platform/memory/process_allocator.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

namespace pictavo {

IdleMemoryRelease::IdleMemoryRelease(std::chrono::milliseconds quiet, std::function<void()> release, QObject* parent,
                                     Growth growth)
    : QObject(parent), release_(std::move(release)), growth_(std::move(growth)) {
  quiet_.setSingleShot(true);
  quiet_.setInterval(quiet);
  connect(&quiet_, &QTimer::timeout, this, &IdleMemoryRelease::released);
  if (!growth_.resident) return;
  check_.setInterval(growth_.every);
  // A coarse timer for the application's half-minute; a very coarse one would round a short one up to seconds.
  check_.setTimerType(growth_.every >= std::chrono::seconds(1) ? Qt::VeryCoarseTimer : Qt::CoarseTimer);
  connect(&check_, &QTimer::timeout, this, &IdleMemoryRelease::checkGrowth);
  check_.start();
}

void IdleMemoryRelease::install() {
  Growth growth;
  growth.resident = [] { return memory::residentBytes(); };
  growth.busy = [] { return MediaWork::count() > 0 || CaptureWork::pendingCount() > 0; };
  auto* watcher = new IdleMemoryRelease(
      std::chrono::seconds(30), [] { CaptureWork::queue().async([] { memory::releaseFreedMemory(); }); }, qApp,
      std::move(growth));
  qApp->installEventFilter(watcher);
}

void IdleMemoryRelease::released() {
  release_();
  baseline_.reset();
}

void IdleMemoryRelease::checkGrowth() {
  // The user's pause has its own release coming; running work still uses what it holds.
  if (quiet_.isActive() || (growth_.busy && growth_.busy())) return;
  const std::int64_t resident = growth_.resident();
  if (!baseline_ || resident < *baseline_) {
    baseline_ = resident;
    return;
  }
  if (resident - *baseline_ >= growth_.margin) released();
}

bool IdleMemoryRelease::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  // Every widget of a window is shown and hidden with it: only the window's own counts.
  const bool window = (type == QEvent::Show || type == QEvent::Hide) && watched->isWidgetType() &&
                      static_cast<QWidget*>(watched)->isWindow();
  if (window || type == QEvent::KeyPress || type == QEvent::MouseButtonPress || type == QEvent::Wheel) quiet_.start();
  return QObject::eventFilter(watched, event);
}

}  // namespace pictavo
