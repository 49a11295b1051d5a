#pragma once

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QString>

namespace pictavo::testing {

// Whether QtDBus's session bus is the bus at `address`. QtDBus keeps the first session bus the process reached,
// so in one process with other tests it may be an earlier test's.
inline bool isQtSessionBus(const QString& address) {
  const auto idOf = [](const QDBusConnection& bus) {
    return bus.isConnected() ? bus.interface()->call(QStringLiteral("GetId")).arguments().value(0).toString()
                             : QString();
  };
  const QString probe = QStringLiteral("pictavo-session-bus-probe");
  const QString own = idOf(QDBusConnection::connectToBus(address, probe));
  QDBusConnection::disconnectFromBus(probe);
  return !own.isEmpty() && own == idOf(QDBusConnection::sessionBus());
}

}  // namespace pictavo::testing
