#include "platform/status_notifier/status_notifier_item.h"

#include "platform/status_notifier/testing/fake_status_notifier_watcher.h"
#include "platform/testing/event_loop.h"
#include "platform/testing/private_session_bus.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusPendingCallWatcher>
#include <QScopeGuard>

#include <gtest/gtest.h>

namespace pictavo {
namespace {

using testing::FakeStatusNotifierWatcher;

// Sends `call` and runs the event loop until the answer is in: the item answers on this thread.
QDBusMessage ask(const QDBusConnection& bus, const QDBusMessage& call) {
  QDBusPendingCall pending = QDBusConnection(bus).asyncCall(call, 10'000);
  processEventsUntil([&] { return pending.isFinished(); });
  return pending.reply();
}

QDBusMessage itemCall(const StatusNotifierItem& item, const QString& interface, const QString& member) {
  return QDBusMessage::createMethodCall(item.serviceName(), QString::fromLatin1(StatusNotifierItem::itemPath),
                                        interface, member);
}

QVariantMap allProperties(const QDBusConnection& bus, const StatusNotifierItem& item) {
  QDBusMessage call = itemCall(item, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("GetAll"));
  call << QString::fromLatin1(StatusNotifierItem::itemInterface);
  const QDBusMessage reply = ask(bus, call);
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return {};
  QVariantMap map;
  reply.arguments().first().value<QDBusArgument>() >> map;
  return map;
}

class StatusNotifierItemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    address_ = bus_.start();
    ASSERT_FALSE(address_.isEmpty()) << "no session bus";
    itemBus_ = QDBusConnection::connectToBus(address_, QStringLiteral("item"));
    ASSERT_TRUE(itemBus_.isConnected());
  }
  // A named connection outlives its bus: the next test's would otherwise be this one, dead.
  void TearDown() override { QDBusConnection::disconnectFromBus(QStringLiteral("item")); }
  testing::PrivateSessionBus bus_;
  QString address_;
  QDBusConnection itemBus_{QString()};
};

TEST_F(StatusNotifierItemTest, APanelIsThereOnlyWhenAWatcherHasAHost) {
  EXPECT_FALSE(StatusNotifierItem::hostAvailable(itemBus_));
  {
    FakeStatusNotifierWatcher watcher(address_, false);
    ASSERT_TRUE(watcher.takeName());
    EXPECT_FALSE(StatusNotifierItem::hostAvailable(itemBus_));
  }
  FakeStatusNotifierWatcher watcher(address_);
  ASSERT_TRUE(watcher.takeName());
  EXPECT_TRUE(StatusNotifierItem::hostAvailable(itemBus_));
  EXPECT_FALSE(StatusNotifierItem::hostAvailable(QDBusConnection(QString())));
}

TEST_F(StatusNotifierItemTest, RegistersAndRegistersAgainWhenTheWatcherRestarts) {
  FakeStatusNotifierWatcher watcher(address_);
  ASSERT_TRUE(watcher.takeName());
  StatusNotifierItem item(QStringLiteral("pictavo"), itemBus_);
  ASSERT_TRUE(item.start());
  EXPECT_TRUE(processEventsUntil([&] { return item.registered(); }));
  EXPECT_EQ(watcher.items(), QStringList{item.serviceName()});
  EXPECT_TRUE(itemBus_.interface()->isServiceRegistered(item.serviceName()).value());

  watcher.leave();
  ASSERT_TRUE(processEventsUntil([&] { return watcher.items().isEmpty(); }));
  ASSERT_TRUE(watcher.takeName());
  EXPECT_TRUE(processEventsUntil([&] { return watcher.items() == QStringList{item.serviceName()}; }));
}

TEST_F(StatusNotifierItemTest, ThePropertiesReadAsAPanelReadsThem) {
  FakeStatusNotifierWatcher watcher(address_);
  ASSERT_TRUE(watcher.takeName());
  StatusNotifierItem item(QStringLiteral("pictavo"), itemBus_);
  item.setTitle(QStringLiteral("Pictavo"));
  item.setToolTip(QStringLiteral("Pictavo"), QStringLiteral("Capture Area Alt+Z"));
  // Half-transparent colours: the bytes are the colour itself, not premultiplied, alpha first.
  QImage image(2, 1, QImage::Format_ARGB32);
  image.setPixel(0, 0, qRgba(0x10, 0x20, 0x30, 0x80));
  image.setPixel(1, 0, qRgba(0xF0, 0xE0, 0xD0, 0xFF));
  QImage larger(4, 4, QImage::Format_ARGB32_Premultiplied);
  larger.fill(qPremultiply(qRgba(0xFF, 0x00, 0x00, 0x40)));
  item.setIcon({image, larger});
  ASSERT_TRUE(item.start());

  const QVariantMap properties = allProperties(watcher.connection(), item);
  ASSERT_FALSE(properties.isEmpty());
  EXPECT_EQ(properties.value("Category").toString(), QStringLiteral("ApplicationStatus"));
  EXPECT_EQ(properties.value("Id").toString(), QStringLiteral("pictavo"));
  EXPECT_EQ(properties.value("Title").toString(), QStringLiteral("Pictavo"));
  EXPECT_EQ(properties.value("Status").toString(), QStringLiteral("Active"));
  EXPECT_EQ(properties.value("ItemIsMenu").toBool(), false);
  EXPECT_FALSE(properties.contains("Menu"));

  StatusNotifierToolTip tip;
  properties.value("ToolTip").value<QDBusArgument>() >> tip;
  EXPECT_EQ(tip.title, QStringLiteral("Pictavo"));
  EXPECT_EQ(tip.text, QStringLiteral("Capture Area Alt+Z"));

  StatusNotifierPixmaps pixmaps;
  properties.value("IconPixmap").value<QDBusArgument>() >> pixmaps;
  ASSERT_EQ(pixmaps.size(), 2);
  EXPECT_EQ(pixmaps[0].width, 2);
  EXPECT_EQ(pixmaps[0].height, 1);
  EXPECT_EQ(pixmaps[0].bytes, QByteArray::fromHex("80102030FFF0E0D0"));
  EXPECT_EQ(pixmaps[1].width, 4);
  EXPECT_EQ(pixmaps[1].bytes.size(), 4 * 4 * 4);
  EXPECT_EQ(pixmaps[1].bytes.left(4), QByteArray::fromHex("40FF0000"));
}

// What the panel's signal reaches; D-Bus connects signals to slots by name.
class SignalCounter : public QObject {
  Q_OBJECT
 public:
  int count = 0;
 public Q_SLOTS:
  void seen() { ++count; }
};

TEST_F(StatusNotifierItemTest, ANewIconIsAnnouncedOnlyWhenItChanges) {
  FakeStatusNotifierWatcher watcher(address_);
  ASSERT_TRUE(watcher.takeName());
  StatusNotifierItem item(QStringLiteral("pictavo"), itemBus_);
  ASSERT_TRUE(item.start());
  SignalCounter counter;
  QDBusConnection listener = QDBusConnection::connectToBus(address_, QStringLiteral("listener"));
  const auto disconnect = qScopeGuard([] { QDBusConnection::disconnectFromBus(QStringLiteral("listener")); });
  ASSERT_TRUE(listener.connect(item.serviceName(), QString::fromLatin1(StatusNotifierItem::itemPath),
                               QString::fromLatin1(StatusNotifierItem::itemInterface), QStringLiteral("NewIcon"),
                               &counter, SLOT(seen())));
  // The match rule is in place once a call made after it has its answer.
  ask(listener, QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                                               QStringLiteral("/org/freedesktop/DBus"),
                                               QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetId")));
  QImage red(2, 2, QImage::Format_ARGB32);
  red.fill(Qt::red);
  item.setIcon({red});
  ASSERT_TRUE(processEventsUntil([&] { return counter.count == 1; }));
  item.setIcon({red});
  QImage blue = red;
  blue.fill(Qt::blue);
  item.setIcon({blue});
  // The item's answer leaves after every signal it sent before.
  EXPECT_FALSE(allProperties(listener, item).isEmpty());
  ASSERT_TRUE(processEventsUntil([&] { return counter.count >= 2; }));
  EXPECT_EQ(counter.count, 2);
}

TEST_F(StatusNotifierItemTest, ClicksArriveWithThePanelsPosition) {
  FakeStatusNotifierWatcher watcher(address_);
  ASSERT_TRUE(watcher.takeName());
  StatusNotifierItem item(QStringLiteral("pictavo"), itemBus_);
  ASSERT_TRUE(item.start());
  QList<QPoint> activated, context;
  QObject::connect(&item, &StatusNotifierItem::activated, [&](QPoint at) { activated << at; });
  QObject::connect(&item, &StatusNotifierItem::contextMenuRequested, [&](QPoint at) { context << at; });
  const QString interface = QString::fromLatin1(StatusNotifierItem::itemInterface);
  struct Click {
    const char* member;
    int x, y;
  };
  for (const Click click :
       {Click{"Activate", 1210, 12}, Click{"ContextMenu", 40, 700}, Click{"SecondaryActivate", 5, 5}}) {
    QDBusMessage call = itemCall(item, interface, QString::fromLatin1(click.member));
    call << click.x << click.y;
    EXPECT_EQ(ask(watcher.connection(), call).type(), QDBusMessage::ReplyMessage) << click.member;
  }
  EXPECT_EQ(activated, QList<QPoint>{QPoint(1210, 12)});
  EXPECT_EQ(context, QList<QPoint>{QPoint(40, 700)});
}

}  // namespace
}  // namespace pictavo

#include "status_notifier_item_test.moc"
