#include "platform/wayland/portal_screen_cast.h"

#include "platform/defaults/user_defaults.h"
#include "platform/log/log.h"
#include "platform/wayland/portal_signal.h"

#include <QDBusArgument>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusUnixFileDescriptor>
#include <QDBusVariant>
#include <QPointer>

#include <fcntl.h>
#include <mutex>
#include <unistd.h>

namespace pictavo::wayland {
namespace {

constexpr const char* kScreenCastInterface = "org.freedesktop.portal.ScreenCast";
constexpr const char* kSessionInterface = "org.freedesktop.portal.Session";
constexpr std::uint32_t kCursorEmbedded = 2;
constexpr std::uint32_t kPersistUntilRevoked = 2;

const Log& castLog() {
  static const Log log(QStringLiteral("Portal"));
  return log;
}

QDBusMessage castCall(const QString& method) {
  return QDBusMessage::createMethodCall(QLatin1String(kPortalService), QLatin1String(kPortalPath),
                                        QLatin1String(kScreenCastInterface), method);
}

ScreenCastPortal::Failure castFailureOf(const PortalAnswer& answer) {
  switch (answer.outcome) {
    case PortalAnswer::Outcome::cancelled: return ScreenCastPortal::Failure::cancelled;
    case PortalAnswer::Outcome::timedOut: return ScreenCastPortal::Failure::timedOut;
    case PortalAnswer::Outcome::unavailable: return ScreenCastPortal::Failure::unavailable;
    default: return ScreenCastPortal::Failure::failed;
  }
}

QVariant unwrapVariant(const QVariant& value) {
  if (value.canConvert<QDBusVariant>() && value.metaType() == QMetaType::fromType<QDBusVariant>()) {
    return value.value<QDBusVariant>().variant();
  }
  return value;
}

std::optional<QPoint> intPairOf(const QVariant& value, bool* ok) {
  if (!value.isValid()) return std::nullopt;
  if (value.metaType() != QMetaType::fromType<QDBusArgument>()) {
    *ok = false;
    return std::nullopt;
  }
  const QDBusArgument argument = value.value<QDBusArgument>();
  if (argument.currentSignature() != QLatin1String("(ii)")) {
    *ok = false;
    return std::nullopt;
  }
  int x = 0, y = 0;
  argument.beginStructure();
  argument >> x >> y;
  argument.endStructure();
  return QPoint(x, y);
}

// The `streams` result of Start: a(ua{sv}). None when it is missing or of another shape.
std::optional<std::vector<ScreenCastPortal::Stream>> decodeStreams(const QVariant& value) {
  if (value.metaType() != QMetaType::fromType<QDBusArgument>()) return std::nullopt;
  const QDBusArgument argument = value.value<QDBusArgument>();
  if (argument.currentSignature() != QLatin1String("a(ua{sv})")) return std::nullopt;
  std::vector<ScreenCastPortal::Stream> streams;
  bool ok = true;
  argument.beginArray();
  while (!argument.atEnd()) {
    uint node = 0;
    QVariantMap properties;
    argument.beginStructure();
    argument >> node >> properties;
    argument.endStructure();
    ScreenCastPortal::Stream stream;
    stream.nodeId = node;
    stream.position = intPairOf(properties.value(QStringLiteral("position")), &ok);
    if (const auto size = intPairOf(properties.value(QStringLiteral("size")), &ok)) {
      if (size->x() <= 0 || size->y() <= 0) ok = false;
      stream.size = QSize(size->x(), size->y());
    }
    const QVariant type = properties.value(QStringLiteral("source_type"));
    if (type.isValid()) {
      switch (type.toUInt()) {
        case 1: stream.sourceType = ScreenCastPortal::SourceType::monitor; break;
        case 2: stream.sourceType = ScreenCastPortal::SourceType::window; break;
        case 4: stream.sourceType = ScreenCastPortal::SourceType::virtualScreen; break;
        default: break;
      }
    }
    streams.push_back(stream);
  }
  argument.endArray();
  if (!ok || streams.empty()) return std::nullopt;
  return streams;
}

}  // namespace

struct PortalScreenCast::State : std::enable_shared_from_this<State> {
  PortalBus& bus;
  UserDefaults& defaults;
  std::chrono::milliseconds bound;

  std::mutex mutex;  // guards onClosed; everything else is touched on the portal thread only
  std::function<void()> onClosed;

  QString session;  // the session's object path once created
  QPointer<PortalSignal> closedSignal;
  bool closing = false;
  std::uint64_t generation = 0;  // a start that was closed meanwhile does not go on

  State(PortalBus& b, UserDefaults& d, std::chrono::milliseconds t) : bus(b), defaults(d), bound(t) {}

  void fail(const Started& started, ScreenCastPortal::Failure failure, const QString& why) {
    castLog().error(QStringLiteral("Screen cast: %1").arg(why));
    endSession();
    started(failure);
  }

  void endSession() {
    if (closedSignal) {
      bus.connection().disconnect(QLatin1String(kPortalService), session, QLatin1String(kSessionInterface),
                                  QStringLiteral("Closed"), closedSignal, SLOT(deliver(QDBusMessage)));
      closedSignal->deleteLater();
    }
    if (!session.isEmpty()) {
      bus.connection().send(QDBusMessage::createMethodCall(QLatin1String(kPortalService), session,
                                                           QLatin1String(kSessionInterface), QStringLiteral("Close")));
    }
    session.clear();
  }

  void closedByDesktop() {
    castLog().info(QStringLiteral("The desktop closed the screen cast."));
    closedSignal->deleteLater();
    session.clear();
    std::function<void()> callback;
    {
      std::lock_guard lock(mutex);
      callback = onClosed;
    }
    if (callback) callback();
  }

  void begin(const Request& request, Started started) {
    endSession();
    const std::uint64_t mine = ++generation;
    auto self = shared_from_this();
    QDBusMessage properties = QDBusMessage::createMethodCall(
        QLatin1String(kPortalService), QLatin1String(kPortalPath), QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("GetAll"));
    properties << QLatin1String(kScreenCastInterface);
    auto* watcher = new QDBusPendingCallWatcher(bus.connection().asyncCall(properties, int(bound.count())), bus.context());
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, bus.context(),
                     [self, mine, request, started](QDBusPendingCallWatcher* w) {
      w->deleteLater();
      const QDBusPendingReply<QVariantMap> reply = *w;
      if (mine != self->generation) return started(Failure::failed);
      if (reply.isError()) {
        const PortalAnswer answer = PortalRequest::fromError(reply.error().name(), reply.error().message());
        return self->fail(started, castFailureOf(answer), answer.error);
      }
      self->createSession(request, reply.value(), started, mine);
    });
  }

  void createSession(const Request& request, const QVariantMap& offered, Started started, std::uint64_t mine) {
    QDBusMessage call = castCall(QStringLiteral("CreateSession"));
    call << QVariantMap{{QStringLiteral("session_handle_token"), PortalRequest::newToken()}};
    auto self = shared_from_this();
    PortalRequest::send(bus, call, bound, [self, request, offered, started, mine](PortalAnswer answer) {
      if (answer.outcome != PortalAnswer::Outcome::success) {
        return self->fail(started, castFailureOf(answer), QStringLiteral("CreateSession: ") + answer.error);
      }
      const QString handle = unwrapVariant(answer.results.value(QStringLiteral("session_handle"))).toString();
      if (!handle.startsWith(QLatin1String("/"))) {
        return self->fail(started, Failure::failed, QStringLiteral("no session handle"));
      }
      if (mine != self->generation) {
        // Closed while it was being created: close what the desktop made as well.
        self->session = handle;
        self->endSession();
        return started(Failure::failed);
      }
      self->session = handle;
      self->closedSignal = new PortalSignal([raw = self.get()](const QDBusMessage&) { raw->closedByDesktop(); },
                                            self->bus.context());
      self->bus.connection().connect(QLatin1String(kPortalService), handle, QLatin1String(kSessionInterface),
                                     QStringLiteral("Closed"), self->closedSignal, SLOT(deliver(QDBusMessage)));
      self->selectSources(request, offered, started, mine);
    });
  }

  void selectSources(const Request& request, const QVariantMap& offered, Started started, std::uint64_t mine) {
    const std::uint32_t types = offered.value(QStringLiteral("AvailableSourceTypes")).toUInt();
    const std::uint32_t cursors = offered.value(QStringLiteral("AvailableCursorModes")).toUInt();
    const std::uint32_t version = offered.value(QStringLiteral("version")).toUInt();
    QVariantMap options{{QStringLiteral("multiple"), false},
                        {QStringLiteral("types"), uint(1u | (request.windows ? (types & 2u) : 0u))}};
    if (request.embedPointer && (cursors & kCursorEmbedded)) options.insert(QStringLiteral("cursor_mode"), uint(kCursorEmbedded));
    if (version >= 4) {
      options.insert(QStringLiteral("persist_mode"), uint(kPersistUntilRevoked));
      if (const auto token = defaults.value(restoreTokenKey)) {
        if (const QString* text = std::get_if<QString>(&*token); text && !text->isEmpty()) {
          options.insert(QStringLiteral("restore_token"), *text);
        }
      }
    }
    QDBusMessage call = castCall(QStringLiteral("SelectSources"));
    call << QVariant::fromValue(QDBusObjectPath(session)) << options;
    auto self = shared_from_this();
    PortalRequest::send(bus, call, bound, [self, started, mine](PortalAnswer answer) {
      if (mine != self->generation) return started(Failure::failed);
      if (answer.outcome != PortalAnswer::Outcome::success) {
        return self->fail(started, castFailureOf(answer), QStringLiteral("SelectSources: ") + answer.error);
      }
      self->startSession(started, mine);
    });
  }

  void startSession(Started started, std::uint64_t mine) {
    QDBusMessage call = castCall(QStringLiteral("Start"));
    call << QVariant::fromValue(QDBusObjectPath(session)) << QString() << QVariantMap{};
    auto self = shared_from_this();
    PortalRequest::send(bus, call, bound, [self, started, mine](PortalAnswer answer) {
      if (mine != self->generation) return started(Failure::failed);
      if (answer.outcome != PortalAnswer::Outcome::success) {
        return self->fail(started, castFailureOf(answer), QStringLiteral("Start: ") + answer.error);
      }
      auto streams = decodeStreams(answer.results.value(QStringLiteral("streams")));
      if (!streams) return self->fail(started, Failure::failed, QStringLiteral("no usable streams"));
      // A new token each time: the desktop may have replaced the one it was given.
      const QString token = unwrapVariant(answer.results.value(QStringLiteral("restore_token"))).toString();
      if (!token.isEmpty()) self->defaults.set(UserDefaults::Value(token), restoreTokenKey);
      self->openRemote(std::move(*streams), started, mine);
    });
  }

  void openRemote(std::vector<Stream> streams, Started started, std::uint64_t mine) {
    QDBusMessage call = castCall(QStringLiteral("OpenPipeWireRemote"));
    call << QVariant::fromValue(QDBusObjectPath(session)) << QVariantMap{};
    auto self = shared_from_this();
    auto* watcher = new QDBusPendingCallWatcher(bus.connection().asyncCall(call, int(bound.count())), bus.context());
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, bus.context(),
                     [self, streams = std::move(streams), started, mine](QDBusPendingCallWatcher* w) {
      w->deleteLater();
      const QDBusPendingReply<QDBusUnixFileDescriptor> reply = *w;
      if (mine != self->generation) return started(Failure::failed);
      if (reply.isError()) {
        const PortalAnswer answer = PortalRequest::fromError(reply.error().name(), reply.error().message());
        return self->fail(started, castFailureOf(answer), answer.error);
      }
      // The reply closes its descriptor when it goes; the receiver gets a copy of its own.
      const int fd = reply.value().isValid() ? ::fcntl(reply.value().fileDescriptor(), F_DUPFD_CLOEXEC, 0) : -1;
      if (fd < 0) return self->fail(started, Failure::failed, QStringLiteral("no PipeWire remote"));
      started(Session{fd, streams});
    });
  }
};

PortalScreenCast::PortalScreenCast(PortalBus& bus, UserDefaults& defaults, std::chrono::milliseconds bound)
    : state_(std::make_shared<State>(bus, defaults, bound)) {}

PortalScreenCast::~PortalScreenCast() { close(); }

void PortalScreenCast::start(const Request& request, Started started) {
  state_->bus.post([state = state_, request, started = std::move(started)] { state->begin(request, started); });
}

void PortalScreenCast::close() {
  state_->bus.post([state = state_] {
    ++state->generation;
    state->endSession();
  });
}

void PortalScreenCast::setOnClosed(std::function<void()> onClosed) {
  std::lock_guard lock(state_->mutex);
  state_->onClosed = std::move(onClosed);
}

}  // namespace pictavo::wayland

namespace pictavo::wayland {

bool hasRenderNode(const std::filesystem::path& devices) {
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(devices, ignored)) {
    if (entry.path().filename().string().starts_with("renderD")) return true;
  }
  return false;
}

}  // namespace pictavo::wayland
