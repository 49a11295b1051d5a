#include "app/idle_memory_release.h"

#include "capture/store/capture_work.h"
#include "platform/memory/process_allocator.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

namespace pictavo {

IdleMemoryRelease::IdleMemoryRelease(std::chrono::milliseconds quiet, std::function<void()> release, QObject* parent)
    : QObject(parent) {
  quiet_.setSingleShot(true);
  quiet_.setInterval(quiet);
  connect(&quiet_, &QTimer::timeout, this, std::move(release));
}

void IdleMemoryRelease::install() {
  auto* watcher = new IdleMemoryRelease(std::chrono::seconds(30), [] {
    CaptureWork::queue().async([] { memory::releaseFreedMemory(); });
  }, qApp);
  qApp->installEventFilter(watcher);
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
