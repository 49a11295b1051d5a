#pragma once

// For tests only. A desktop portal of the test's own on a private session bus: a dbus-daemon started for the test, a fake
// org.freedesktop.portal.Desktop whose answers each test scripts, and a separate client connection.

#include "platform/testing/event_loop.h"
#include "platform/wayland/portal_request.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QProcess>
#include <QThread>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <map>
#include <mutex>
#include <vector>

namespace pictavo::wayland::testing {

// a(ua{sv}) and (ii) as the portal sends them.
struct FakeStream {
  uint node = 0;
  QVariantMap properties;
};
struct FakePair {
  int x = 0;
  int y = 0;
};

}  // namespace pictavo::wayland::testing

Q_DECLARE_METATYPE(pictavo::wayland::testing::FakeStream)
Q_DECLARE_METATYPE(pictavo::wayland::testing::FakePair)

namespace pictavo::wayland::testing {

inline QDBusArgument& operator<<(QDBusArgument& argument, const FakeStream& stream) {
  argument.beginStructure();
  argument << stream.node << stream.properties;
  argument.endStructure();
  return argument;
}
inline const QDBusArgument& operator>>(const QDBusArgument& argument, FakeStream& stream) {
  argument.beginStructure();
  argument >> stream.node >> stream.properties;
  argument.endStructure();
  return argument;
}
inline QDBusArgument& operator<<(QDBusArgument& argument, const FakePair& pair) {
  argument.beginStructure();
  argument << pair.x << pair.y;
  argument.endStructure();
  return argument;
}
inline const QDBusArgument& operator>>(const QDBusArgument& argument, FakePair& pair) {
  argument.beginStructure();
  argument >> pair.x >> pair.y;
  argument.endStructure();
  return argument;
}

// Serves every call to the portal's object and the objects below it. Handlers run on QtDBus's own thread.
class FakePortal : public QDBusVirtualObject {
 public:
  // Answers one call; returns false to leave it unanswered.
  using Handler = std::function<bool(const QDBusMessage& call, const QDBusConnection& bus)>;

  void on(const QString& interfaceAndMember, Handler handler) {
    std::lock_guard lock(mutex_);
    handlers_[interfaceAndMember] = std::move(handler);
  }
  // Calls seen so far with this interface and member.
  std::vector<QDBusMessage> messages(const QString& interfaceAndMember) const {
    std::lock_guard lock(mutex_);
    std::vector<QDBusMessage> result;
    for (const QDBusMessage& m : seen_) {
      if (m.interface() + QLatin1Char('.') + m.member() == interfaceAndMember) result.push_back(m);
    }
    return result;
  }

  QString introspect(const QString&) const override { return {}; }
  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    Handler handler;
    {
      std::lock_guard lock(mutex_);
      seen_.push_back(message);
      const auto found = handlers_.find(message.interface() + QLatin1Char('.') + message.member());
      if (found != handlers_.end()) handler = found->second;
    }
    if (!handler) {
      // Close and the like: acknowledged, nothing more.
      connection.send(message.createReply());
      return true;
    }
    handler(message, connection);
    return true;
  }

  // The request path a Request-style call will answer on.
  static QString requestPathOf(const QDBusMessage& call) {
    const QVariantMap options = qdbus_cast<QVariantMap>(call.arguments().last());
    return PortalRequest::requestPath(call.service(), options.value(QStringLiteral("handle_token")).toString());
  }
  static QVariantMap optionsOf(const QDBusMessage& call) {
    return qdbus_cast<QVariantMap>(call.arguments().last());
  }
  static void respond(const QString& path, const QDBusConnection& bus, uint response, const QVariantMap& results) {
    QDBusMessage signal = QDBusMessage::createSignal(path, QStringLiteral("org.freedesktop.portal.Request"),
                                                     QStringLiteral("Response"));
    signal << response << results;
    QDBusConnection(bus).send(signal);
  }
  // Replies with the request's handle, then sends its Response (before the reply with `responseFirst`).
  static void answer(const QDBusMessage& call, const QDBusConnection& bus, uint response, const QVariantMap& results,
                     bool responseFirst = false) {
    const QString path = requestPathOf(call);
    if (responseFirst) respond(path, bus, response, results);
    QDBusConnection(bus).send(call.createReply(QVariant::fromValue(QDBusObjectPath(path))));
    if (!responseFirst) respond(path, bus, response, results);
  }
  static void acknowledge(const QDBusMessage& call, const QDBusConnection& bus) {
    QDBusConnection(bus).send(call.createReply(QVariant::fromValue(QDBusObjectPath(requestPathOf(call)))));
  }

 private:
  mutable std::mutex mutex_;
  std::map<QString, Handler> handlers_;
  std::vector<QDBusMessage> seen_;
};

// The private bus, the fake portal on it and a client connection.
class PrivateBus {
 public:
  PrivateBus() {
    qDBusRegisterMetaType<FakePair>();
    qDBusRegisterMetaType<FakeStream>();
    qDBusRegisterMetaType<QList<FakeStream>>();
    daemon_.start(QStringLiteral("dbus-daemon"),
                  {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
    if (!daemon_.waitForStarted(10'000)) return;
    processEventsUntil([&] { return daemon_.canReadLine(); }, std::chrono::seconds(10));
    address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
    QDBusConnection::connectToBus(address_, QStringLiteral("portal-test-client"));
    QDBusConnection::connectToBus(address_, QStringLiteral("portal-test-fake"));
  }
  // A message that reaches a connection while it is let go (a timed-out request's late Close) left Qt D-Bus's
  // thread a deferred delete of a freed object, and the process crashed as it ended. So nothing may reach either
  // end by then: the daemon goes first and both ends see it gone, then the fake's thread stops.
  ~PrivateBus() {
    daemon_.terminate();
    if (!daemon_.waitForFinished(10'000)) daemon_.kill();
    processEventsUntil([&] { return !client().isConnected() && !portalSide().isConnected(); },
                       std::chrono::seconds(10));
    portalThread_.quit();
    portalThread_.wait();
    QDBusConnection::disconnectFromBus(QStringLiteral("portal-test-client"));
    QDBusConnection::disconnectFromBus(QStringLiteral("portal-test-fake"));
  }
  bool started() const { return !address_.isEmpty() && client().isConnected(); }
  // Registers the fake under the portal's name: a bus without it has no portal.
  bool servePortal() {
    QDBusConnection fake = portalSide();
    if (!fake.registerVirtualObject(QLatin1String(kPortalPath), &portal_, QDBusConnection::SubPath)) return false;
    // The fake answers on a thread of its own, so a test may wait for an answer on the main thread.
    portalThread_.start();
    portal_.moveToThread(&portalThread_);
    return fake.registerService(QLatin1String(kPortalService));
  }
  QDBusConnection client() const { return QDBusConnection(QStringLiteral("portal-test-client")); }
  QDBusConnection portalSide() const { return QDBusConnection(QStringLiteral("portal-test-fake")); }
  FakePortal& portal() { return portal_; }

 private:
  QProcess daemon_;
  QString address_;
  QThread portalThread_;
  FakePortal portal_;
};

}  // namespace pictavo::wayland::testing
