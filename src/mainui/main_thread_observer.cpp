#include "mainui/main_thread_observer.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>

namespace pictavo {

NotificationCenter::Observation observeOnMain(QObject* owner, const QString& name,
                                              std::function<void(const Notification&)> handler) {
  QPointer<QObject> guarded(owner);
  return NotificationCenter::defaultCenter().addObserver(
      name, [guarded, handler = std::move(handler)](const Notification& notification) {
        if (QThread::currentThread() == qApp->thread()) {
          if (guarded) handler(notification);
          return;
        }
        QMetaObject::invokeMethod(qApp, [guarded, handler, notification] {
          if (guarded) handler(notification);
        }, Qt::QueuedConnection);
      });
}

}  // namespace pictavo
