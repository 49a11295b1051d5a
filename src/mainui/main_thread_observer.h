#pragma once

#include "platform/notifications/notification_center.h"

#include <QObject>

#include <functional>

namespace pictavo {

// Observes `name` with a handler that runs on the main thread, whichever thread posts, and only while `owner`
// is alive.
NotificationCenter::Observation observeOnMain(QObject* owner, const QString& name,
                                              std::function<void(const Notification&)> handler);

}  // namespace pictavo
