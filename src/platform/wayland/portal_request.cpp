#include "platform/wayland/portal_request.h"

#include "platform/wayland/portal_signal.h"

#include <QDBusArgument>
#include <QDBusError>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QPointer>
#include <QRandomGenerator>
#include <QTimer>

#include <atomic>
#include <future>
#include <memory>

namespace pictavo::wayland {
namespace {

constexpr const char* kRequestInterface = "org.freedesktop.portal.Request";

// One request in flight; everything it keeps hangs off `anchor`, which goes when it ends.
struct RequestFlight {
  explicit RequestFlight(QDBusConnection bus) : connection(std::move(bus)) {}
  QDBusConnection connection;
  QString path;
  QPointer<PortalSignal> anchor;
  std::function<void(PortalAnswer)> done;
  bool finished = false;

  void subscribe(const QString& at) {
    path = at;
    connection.connect(QLatin1String(kPortalService), path, QLatin1String(kRequestInterface),
                       QStringLiteral("Response"), anchor, SLOT(deliver(QDBusMessage)));
  }
  void unsubscribe() {
    connection.disconnect(QLatin1String(kPortalService), path, QLatin1String(kRequestInterface),
                          QStringLiteral("Response"), anchor, SLOT(deliver(QDBusMessage)));
  }
  void finish(PortalAnswer answer) {
    if (finished) return;
    finished = true;
    if (anchor) {
      unsubscribe();
      anchor->deleteLater();
    }
    auto callback = std::move(done);
    done = nullptr;
    callback(std::move(answer));
  }
  void closeOnPortal() {
    connection.send(QDBusMessage::createMethodCall(QLatin1String(kPortalService), path,
                                                   QLatin1String(kRequestInterface), QStringLiteral("Close")));
  }
};

PortalAnswer decodeResponse(const QDBusMessage& message) {
  const QList<QVariant> args = message.arguments();
  if (args.size() < 2 || !args[0].canConvert<uint>()) return {PortalAnswer::Outcome::failed, {}, QStringLiteral("malformed Response")};
  QVariantMap results;
  if (args[1].canConvert<QDBusArgument>()) {
    results = qdbus_cast<QVariantMap>(args[1].value<QDBusArgument>());
  } else {
    results = args[1].toMap();
  }
  switch (args[0].toUInt()) {
    case 0: return {PortalAnswer::Outcome::success, results, {}};
    case 1: return {PortalAnswer::Outcome::cancelled, results, {}};
    default: return {PortalAnswer::Outcome::failed, results, QStringLiteral("response %1").arg(args[0].toUInt())};
  }
}

void startRequest(PortalBus& bus, QDBusMessage call, std::chrono::milliseconds bound,
                  std::function<void(PortalAnswer)> done) {
  QDBusConnection connection = bus.connection();
  if (!connection.isConnected()) {
    return done({PortalAnswer::Outcome::unavailable, {}, QStringLiteral("no session bus")});
  }
  QList<QVariant> args = call.arguments();
  if (args.isEmpty() || args.last().metaType() != QMetaType::fromType<QVariantMap>()) {
    return done({PortalAnswer::Outcome::failed, {}, QStringLiteral("the call has no options")});
  }
  const QString token = PortalRequest::newToken();
  QVariantMap options = args.last().toMap();
  options.insert(QStringLiteral("handle_token"), token);
  args.last() = options;
  call.setArguments(args);

  auto flight = std::make_shared<RequestFlight>(connection);
  flight->done = std::move(done);
  // The handler keeps the flight; the flight only points at the handler, so ending it frees both.
  flight->anchor = new PortalSignal([flight](const QDBusMessage& m) { flight->finish(decodeResponse(m)); },
                                    bus.context());
  flight->subscribe(PortalRequest::requestPath(connection.baseService(), token));

  auto* timer = new QTimer(flight->anchor);
  timer->setSingleShot(true);
  QObject::connect(timer, &QTimer::timeout, flight->anchor, [raw = flight.get()] {
    raw->closeOnPortal();
    raw->finish({PortalAnswer::Outcome::timedOut, {}, QStringLiteral("no answer from the portal")});
  });
  timer->start(bound);

  auto* watcher = new QDBusPendingCallWatcher(connection.asyncCall(call, int(bound.count())), flight->anchor);
  QObject::connect(watcher, &QDBusPendingCallWatcher::finished, flight->anchor, [raw = flight.get()](QDBusPendingCallWatcher* w) {
    w->deleteLater();
    const QDBusPendingReply<QDBusObjectPath> reply = *w;
    if (reply.isError()) return raw->finish(PortalRequest::fromError(reply.error().name(), reply.error().message()));
    // Portals older than handle_token answer elsewhere; follow them there.
    const QString handle = reply.value().path();
    if (!handle.isEmpty() && handle != raw->path) {
      raw->unsubscribe();
      raw->subscribe(handle);
    }
  });
}

}  // namespace

QString PortalRequest::newToken() {
  static std::atomic<quint64> counter{0};
  return QStringLiteral("pictavo_%1_%2")
      .arg(++counter)
      .arg(QRandomGenerator::system()->generate64(), 16, 16, QLatin1Char('0'));
}

QString PortalRequest::requestPath(const QString& uniqueName, const QString& token) {
  QString sender = uniqueName;
  if (sender.startsWith(QLatin1Char(':'))) sender.remove(0, 1);
  sender.replace(QLatin1Char('.'), QLatin1Char('_'));
  return QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token);
}

PortalAnswer PortalRequest::fromError(const QString& errorName, const QString& message) {
  static const QStringList missing = {
      QStringLiteral("org.freedesktop.DBus.Error.ServiceUnknown"), QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"),
      QStringLiteral("org.freedesktop.DBus.Error.UnknownInterface"), QStringLiteral("org.freedesktop.DBus.Error.UnknownObject"),
      QStringLiteral("org.freedesktop.DBus.Error.NameHasNoOwner"), QStringLiteral("org.freedesktop.DBus.Error.Disconnected")};
  const QString text = errorName + QStringLiteral(": ") + message;
  if (missing.contains(errorName)) return {PortalAnswer::Outcome::unavailable, {}, text};
  if (errorName == QLatin1String("org.freedesktop.DBus.Error.NoReply") ||
      errorName == QLatin1String("org.freedesktop.DBus.Error.Timeout")) {
    return {PortalAnswer::Outcome::timedOut, {}, text};
  }
  return {PortalAnswer::Outcome::failed, {}, text};
}

void PortalRequest::send(PortalBus& bus, QDBusMessage call, std::chrono::milliseconds bound,
                         std::function<void(PortalAnswer)> done) {
  bus.post([&bus, call = std::move(call), bound, done = std::move(done)]() mutable {
    startRequest(bus, std::move(call), bound, std::move(done));
  });
}

PortalAnswer PortalRequest::sendAndWait(PortalBus& bus, QDBusMessage call, std::chrono::milliseconds bound) {
  if (bus.onPortalThread()) return {PortalAnswer::Outcome::failed, {}, QStringLiteral("waited on the portal thread")};
  auto promise = std::make_shared<std::promise<PortalAnswer>>();
  std::future<PortalAnswer> future = promise->get_future();
  send(bus, std::move(call), bound, [promise](PortalAnswer answer) { promise->set_value(std::move(answer)); });
  // The request's own timer answers within the bound; the margin covers a portal thread that is gone.
  if (future.wait_for(bound + std::chrono::seconds(5)) != std::future_status::ready) {
    return {PortalAnswer::Outcome::timedOut, {}, QStringLiteral("the portal thread did not answer")};
  }
  try {
    return future.get();
  } catch (const std::future_error&) {  // the bus went away with the request
    return {PortalAnswer::Outcome::failed, {}, QStringLiteral("the portal bus closed")};
  }
}

}  // namespace pictavo::wayland
