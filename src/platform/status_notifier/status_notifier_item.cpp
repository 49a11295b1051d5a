#include "platform/status_notifier/status_notifier_item.h"

#include "platform/dispatch/dispatch_queue.h"
#include "platform/log/log.h"
#include "platform/status_notifier/status_notifier_adaptor.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QPointer>
#include <QThreadPool>

namespace pictavo {

QDBusArgument& operator<<(QDBusArgument& argument, const StatusNotifierPixmap& pixmap) {
  argument.beginStructure();
  argument << pixmap.width << pixmap.height << pixmap.bytes;
  argument.endStructure();
  return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, StatusNotifierPixmap& pixmap) {
  argument.beginStructure();
  argument >> pixmap.width >> pixmap.height >> pixmap.bytes;
  argument.endStructure();
  return argument;
}

QDBusArgument& operator<<(QDBusArgument& argument, const StatusNotifierToolTip& tip) {
  argument.beginStructure();
  argument << tip.iconName << tip.pixmaps << tip.title << tip.text;
  argument.endStructure();
  return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, StatusNotifierToolTip& tip) {
  argument.beginStructure();
  argument >> tip.iconName >> tip.pixmaps >> tip.title >> tip.text;
  argument.endStructure();
  return argument;
}

namespace {

constexpr int kWatcherTimeoutMs = 3000;

const Log& trayLog() {
  static const Log log(QStringLiteral("Tray"));
  return log;
}

void registerStatusNotifierTypes() {
  static const bool done = [] {
    qDBusRegisterMetaType<StatusNotifierPixmap>();
    qDBusRegisterMetaType<StatusNotifierPixmaps>();
    qDBusRegisterMetaType<StatusNotifierToolTip>();
    return true;
  }();
  (void)done;
}

}  // namespace

StatusNotifierPixmap StatusNotifierPixmap::fromImage(const QImage& image) {
  const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
  StatusNotifierPixmap pixmap{argb.width(), argb.height(), {}};
  pixmap.bytes.resize(qsizetype(argb.width()) * argb.height() * 4);
  auto* out = reinterpret_cast<uchar*>(pixmap.bytes.data());
  for (int y = 0; y < argb.height(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
    for (int x = 0; x < argb.width(); ++x) {
      const QRgb pixel = line[x];
      *out++ = uchar(qAlpha(pixel));
      *out++ = uchar(qRed(pixel));
      *out++ = uchar(qGreen(pixel));
      *out++ = uchar(qBlue(pixel));
    }
  }
  return pixmap;
}

StatusNotifierItemAdaptor::StatusNotifierItemAdaptor(StatusNotifierItem* item)
    : QDBusAbstractAdaptor(item), item_(item) {
  setAutoRelaySignals(false);
}

void StatusNotifierItemAdaptor::Activate(int x, int y) { Q_EMIT item_->activated(QPoint(x, y)); }
void StatusNotifierItemAdaptor::ContextMenu(int x, int y) { Q_EMIT item_->contextMenuRequested(QPoint(x, y)); }

bool StatusNotifierItem::hostAvailable(const QDBusConnection& bus) {
  if (!bus.isConnected()) return false;
  // Plain calls on the connection, which any thread may make (the bus's interface object is the main thread's).
  QDBusMessage owned = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                                                      QStringLiteral("/org/freedesktop/DBus"),
                                                      QStringLiteral("org.freedesktop.DBus"),
                                                      QStringLiteral("NameHasOwner"));
  owned << QString::fromLatin1(watcherService);
  const QDBusMessage hasOwner = QDBusConnection(bus).call(owned, QDBus::Block, kWatcherTimeoutMs);
  if (hasOwner.type() != QDBusMessage::ReplyMessage || hasOwner.arguments().isEmpty() ||
      !hasOwner.arguments().first().toBool())
    return false;
  QDBusMessage get = QDBusMessage::createMethodCall(QString::fromLatin1(watcherService),
                                                    QString::fromLatin1(watcherPath),
                                                    QStringLiteral("org.freedesktop.DBus.Properties"),
                                                    QStringLiteral("Get"));
  get << QString::fromLatin1(watcherService) << QStringLiteral("IsStatusNotifierHostRegistered");
  const QDBusMessage reply = QDBusConnection(bus).call(get, QDBus::Block, kWatcherTimeoutMs);
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return false;
  return reply.arguments().first().value<QDBusVariant>().variant().toBool();
}

StatusNotifierItem::StatusNotifierItem(const QString& id, const QDBusConnection& bus) : bus_(bus), id_(id) {
  registerStatusNotifierTypes();
  // The name the protocol suggests: one per process and item.
  serviceName_ = QStringLiteral("org.kde.StatusNotifierItem-%1-1").arg(QCoreApplication::applicationPid());
  adaptor_ = new StatusNotifierItemAdaptor(this);
}

StatusNotifierItem::~StatusNotifierItem() {
  if (!started_) return;
  bus_.unregisterObject(QString::fromLatin1(itemPath));
  bus_.unregisterService(serviceName_);
}

bool StatusNotifierItem::start() {
  if (!bus_.registerObject(QString::fromLatin1(itemPath), this, QDBusConnection::ExportAdaptors)) {
    trayLog().warning(
        QStringLiteral("the status notifier item's object was refused: %1").arg(bus_.lastError().message()));
    return false;
  }
  if (!bus_.registerService(serviceName_)) {
    trayLog().warning(QStringLiteral("the bus refused the name %1").arg(serviceName_));
    bus_.unregisterObject(QString::fromLatin1(itemPath));
    return false;
  }
  // A watcher that restarts (the panel's, when the panel does) has forgotten every item.
  auto* watcher = new QDBusServiceWatcher(QString::fromLatin1(watcherService), bus_,
                                          QDBusServiceWatcher::WatchForRegistration, this);
  connect(watcher, &QDBusServiceWatcher::serviceRegistered, this, [this] { registerWithWatcher(); });
  started_ = true;
  registerWithWatcher();
  return true;
}

void StatusNotifierItem::registerWithWatcher() {
  registered_ = false;
  QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(watcherService),
                                                     QString::fromLatin1(watcherPath),
                                                     QString::fromLatin1(watcherService),
                                                     QStringLiteral("RegisterStatusNotifierItem"));
  call << serviceName_;
  auto* pending = new QDBusPendingCallWatcher(bus_.asyncCall(call, kWatcherTimeoutMs), this);
  connect(pending, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* done) {
    done->deleteLater();
    const QDBusPendingReply<> reply = *done;
    if (reply.isError())
      trayLog().warning(
          QStringLiteral("the status notifier watcher refused the icon: %1").arg(reply.error().message()));
    registered_ = !reply.isError();
  });
}

void StatusNotifierItem::setIcon(const QList<QImage>& images) {
  StatusNotifierPixmaps pixmaps;
  for (const QImage& image : images)
    if (!image.isNull()) pixmaps.push_back(StatusNotifierPixmap::fromImage(image));
  if (pixmaps == pixmaps_) return;
  pixmaps_ = std::move(pixmaps);
  Q_EMIT adaptor_->NewIcon();
}

void StatusNotifierItem::setTitle(const QString& title) {
  if (title == title_) return;
  title_ = title;
  Q_EMIT adaptor_->NewTitle();
}

void StatusNotifierItem::setToolTip(const QString& title, const QString& text) {
  if (title == toolTipTitle_ && text == toolTipText_) return;
  toolTipTitle_ = title;
  toolTipText_ = text;
  Q_EMIT adaptor_->NewToolTip();
}

StatusNotifierToolTip StatusNotifierItem::toolTip() const { return {{}, {}, toolTipTitle_, toolTipText_}; }

StatusNotifierHostWatch::StatusNotifierHostWatch(const QDBusConnection& bus, QObject* parent)
    : QObject(parent), bus_(bus) {
  // The watcher comes first, and its panel registers as host a moment later.
  auto* watcher = new QDBusServiceWatcher(QString::fromLatin1(StatusNotifierItem::watcherService), bus_,
                                          QDBusServiceWatcher::WatchForRegistration, this);
  connect(watcher, &QDBusServiceWatcher::serviceRegistered, this, &StatusNotifierHostWatch::check);
  bus_.connect(QString::fromLatin1(StatusNotifierItem::watcherService),
               QString::fromLatin1(StatusNotifierItem::watcherPath),
               QString::fromLatin1(StatusNotifierItem::watcherService), QStringLiteral("StatusNotifierHostRegistered"),
               this, SLOT(check()));
}

void StatusNotifierHostWatch::check() {
  QThreadPool::globalInstance()->start([bus = bus_, self = QPointer<StatusNotifierHostWatch>(this)] {
    const bool host = StatusNotifierItem::hostAvailable(bus);
    MainQueue::async([self, host] {
      if (self) Q_EMIT self->answered(host);
    });
  });
}

}  // namespace pictavo
