#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QStringList>

namespace pictavo::testing {

// A file manager on a test's session bus, as a desktop has one: it answers "ShowItems" and keeps what it was
// asked to show, in order; with `refusal`, it answers with that error message instead.
class StandInFileManager : public QDBusVirtualObject {
 public:
  QStringList shown;
  QString refusal;

  // Takes the file manager's name and object on the bus at `address`.
  bool serveOn(const QString& address) {
    QDBusConnection session = QDBusConnection::connectToBus(address, QStringLiteral("stand-in-file-manager"));
    return session.registerService(QStringLiteral("org.freedesktop.FileManager1")) &&
           session.registerVirtualObject(QStringLiteral("/org/freedesktop/FileManager1"), this);
  }
  ~StandInFileManager() override { QDBusConnection::disconnectFromBus(QStringLiteral("stand-in-file-manager")); }

  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    if (message.member() != QLatin1String("ShowItems")) return false;
    shown += message.arguments().value(0).toStringList();
    connection.send(refusal.isEmpty() ? message.createReply()
                                      : message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.Failed"),
                                                                 refusal));
    return true;
  }
  QString introspect(const QString&) const override { return {}; }
};

}  // namespace pictavo::testing
