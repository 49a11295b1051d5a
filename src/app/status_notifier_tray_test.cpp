#include "app/shell_services.h"
#include "app/status_bar_controller.h"
#include "foundation/actions/capture_mode.h"
#include "platform/status_notifier/status_notifier_item.h"
#include "platform/status_notifier/testing/fake_status_notifier_watcher.h"
#include "platform/testing/event_loop.h"
#include "platform/testing/private_session_bus.h"
#include "platform/testing/qt_session_bus.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QSystemTrayIcon>

#include <gtest/gtest.h>

namespace pictavo {
namespace {

using testing::FakeStatusNotifierWatcher;

// A panel's call to the item; the item answers on this thread, so the loop runs until the answer is in.
QDBusMessage panelCall(const FakeStatusNotifierWatcher& panel, const StatusNotifierItem& item, const QString& interface,
                       const QString& member, const QVariantList& arguments) {
  QDBusMessage call = QDBusMessage::createMethodCall(item.serviceName(),
                                                     QString::fromLatin1(StatusNotifierItem::itemPath), interface,
                                                     member);
  call.setArguments(arguments);
  QDBusPendingCall pending = panel.connection().asyncCall(call, 10'000);
  processEventsUntil([&] { return pending.isFinished(); });
  return pending.reply();
}

QVariant itemProperty(const FakeStatusNotifierWatcher& panel, const StatusNotifierItem& item, const char* name) {
  const QDBusMessage reply =
      panelCall(panel, item, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
                {QString::fromLatin1(StatusNotifierItem::itemInterface), QString::fromLatin1(name)});
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return {};
  return reply.arguments().first().value<QDBusVariant>().variant();
}

// The picture a panel draws from the item's bytes: alpha, red, green, blue, most significant first.
QImage panelPicture(const StatusNotifierPixmap& pixmap) {
  QImage image(pixmap.width, pixmap.height, QImage::Format_ARGB32);
  const auto* bytes = reinterpret_cast<const uchar*>(pixmap.bytes.constData());
  for (int y = 0; y < pixmap.height; ++y)
    for (int x = 0; x < pixmap.width; ++x, bytes += 4)
      image.setPixel(x, y, qRgba(bytes[1], bytes[2], bytes[3], bytes[0]));
  return image;
}

class StatusNotifierTrayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    address_ = bus_.start();
    ASSERT_FALSE(address_.isEmpty()) << "no session bus";
    qputenv("DBUS_SESSION_BUS_ADDRESS", address_.toUtf8());
    if (!testing::isQtSessionBus(address_)) GTEST_SKIP() << "QtDBus keeps an earlier test's session bus in this process";
  }
  void TearDown() override {
    ActivityMonitor::shared().update({});
    ShellServices::shared() = ShellServices{};
  }
  testing::PrivateSessionBus bus_;
  QString address_;
};

TEST_F(StatusNotifierTrayTest, WhereAPanelHostsItemsTheIconIsAnItemOfOurOwn) {
  FakeStatusNotifierWatcher panel(address_);
  ASSERT_TRUE(panel.takeName());
  StatusBarController controller;
  controller.install([] {});
  ASSERT_TRUE(processEventsUntil([&] { return controller.notifierItem() != nullptr; }));
  const StatusNotifierItem& item = *controller.notifierItem();
  EXPECT_TRUE(processEventsUntil([&] { return panel.items() == QStringList{item.serviceName()}; }));
  // Qt's own icon would stand beside it as a second item.
  EXPECT_FALSE(controller.statusItem()->isVisible());

  EXPECT_EQ(itemProperty(panel, item, "Id").toString(), QStringLiteral("pictavo"));
  EXPECT_EQ(itemProperty(panel, item, "Title").toString(), QStringLiteral("Pictavo"));
  EXPECT_EQ(itemProperty(panel, item, "Category").toString(), QStringLiteral("ApplicationStatus"));
  EXPECT_EQ(itemProperty(panel, item, "ItemIsMenu").toBool(), false);
  StatusNotifierToolTip tip;
  itemProperty(panel, item, "ToolTip").value<QDBusArgument>() >> tip;
  EXPECT_EQ(tip.title, QStringLiteral("Pictavo — Capture Area Alt+Z"));

  // The bytes are the drawn icon, centred on a square.
  StatusNotifierPixmaps pixmaps;
  itemProperty(panel, item, "IconPixmap").value<QDBusArgument>() >> pixmaps;
  ASSERT_EQ(pixmaps.size(), 2);
  for (int i = 0; i < 2; ++i) {
    QImage drawn = StatusBarController::trayImage(QStringLiteral("viewfinder"), false, i + 1.0);
    drawn.setDevicePixelRatio(1);
    drawn = drawn.convertToFormat(QImage::Format_ARGB32);
    const QImage shown = panelPicture(pixmaps[i]);
    ASSERT_EQ(shown.width(), shown.height());
    ASSERT_EQ(shown.width(), std::max(drawn.width(), drawn.height()));
    const QPoint offset((shown.width() - drawn.width()) / 2, (shown.height() - drawn.height()) / 2);
    EXPECT_EQ(shown.copy(QRect(offset, drawn.size())), drawn) << "at ratio " << i + 1;
  }

  // A recording changes the picture, and the panel hears of it through NewIcon, its tooltip says so.
  ActivityMonitor::shared().update({CaptureActivity::ScreenRecording{false}});
  ASSERT_TRUE(processEventsUntil([&] { return item.toolTip().title.startsWith(QStringLiteral("Recording")); }));
  EXPECT_EQ(item.toolTip().title, QStringLiteral("Recording the screen. Click to stop."));
  EXPECT_FALSE(item.toolTip().text.isEmpty());
  StatusNotifierPixmaps recording;
  itemProperty(panel, item, "IconPixmap").value<QDBusArgument>() >> recording;
  EXPECT_NE(recording, pixmaps);
}

TEST_F(StatusNotifierTrayTest, WithoutAPanelThatHostsItemsQtsTrayIconStays) {
  FakeStatusNotifierWatcher watcher(address_, false);
  ASSERT_TRUE(watcher.takeName());
  StatusBarController controller;
  controller.install([] {});
  ASSERT_TRUE(processEventsUntil([&] { return controller.statusItem()->isVisible(); }));
  EXPECT_EQ(controller.notifierItem(), nullptr);
  processEventsUntil([] { return false; }, std::chrono::milliseconds(200));
  EXPECT_TRUE(watcher.items().isEmpty());
}

// A panel started after Pictavo (as at login, where both start at once) still gets Pictavo's item.
TEST_F(StatusNotifierTrayTest, APanelThatStartsLaterGetsTheItem) {
  StatusBarController controller;
  controller.install([] {});
  ASSERT_TRUE(processEventsUntil([&] { return controller.statusItem()->isVisible(); }));
  ASSERT_EQ(controller.notifierItem(), nullptr);
  FakeStatusNotifierWatcher panel(address_);
  ASSERT_TRUE(panel.takeName());
  ASSERT_TRUE(processEventsUntil([&] { return controller.notifierItem() != nullptr; }));
  const QString name = controller.notifierItem()->serviceName();
  EXPECT_TRUE(processEventsUntil([&] { return panel.items() == QStringList{name}; }));
  EXPECT_FALSE(controller.statusItem()->isVisible());
  EXPECT_FALSE(controller.notifierItem()->iconPixmaps().isEmpty());
}

// A panel slow to say whether it hosts items holds neither the start nor the item: the interface goes on, and
// the icon becomes an item once the answer comes.
TEST_F(StatusNotifierTrayTest, ASlowPanelStillGetsTheItemWithoutHoldingTheStart) {
  FakeStatusNotifierWatcher panel(address_);
  ASSERT_TRUE(panel.takeName());
  panel.holdAnswers();
  StatusBarController controller;
  controller.install([] {});
  panel.release();
  ASSERT_TRUE(processEventsUntil([&] { return controller.notifierItem() != nullptr; }));
  EXPECT_TRUE(processEventsUntil([&] { return panel.items() == QStringList{controller.notifierItem()->serviceName()}; }));
  EXPECT_FALSE(controller.statusItem()->isVisible());
}

// A click on the panel opens the menu with its top-left at the panel's point, kept on the screen.
TEST_F(StatusNotifierTrayTest, AClickOpensTheMenuAtTheIcon) {
  FakeStatusNotifierWatcher panel(address_);
  ASSERT_TRUE(panel.takeName());
  StatusBarController controller;
  controller.install([] {});
  ASSERT_TRUE(processEventsUntil([&] { return controller.notifierItem() != nullptr; }));
  const StatusNotifierItem& item = *controller.notifierItem();
  QMenu& menu = *controller.menu();
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  // Far from where a stale pointer would put it.
  QCursor::setPos(screen.center());
  struct Case {
    const char* member;
    QPoint at;
  } cases[] = {
      {"Activate", QPoint(screen.left() + 40, screen.top() + 20)},
      {"ContextMenu", QPoint(screen.left() + 120, screen.top() + 6)},
      {"Activate", QPoint(screen.right() - 2, screen.top() + 4)},     // a panel's right end: kept on screen
      {"ContextMenu", QPoint(screen.left() + 10, screen.bottom() - 3)},  // a bottom panel
  };
  for (const Case& c : cases) {
    const QDBusMessage reply = panelCall(panel, item, QString::fromLatin1(StatusNotifierItem::itemInterface),
                                         QString::fromLatin1(c.member), {c.at.x(), c.at.y()});
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << c.member;
    ASSERT_TRUE(processEventsUntil([&] { return menu.isVisible(); })) << c.member;
    const QRect shown = menu.geometry();
    SCOPED_TRACE(::testing::Message() << c.member << " at " << c.at.x() << "," << c.at.y() << ": menu at "
                                      << shown.x() << "," << shown.y() << " " << shown.width() << "x"
                                      << shown.height());
    EXPECT_TRUE(screen.contains(shown));
    const QPoint expected(std::min(c.at.x(), screen.right() - shown.width() + 1),
                          std::min(c.at.y(), screen.bottom() - shown.height() + 1));
    EXPECT_EQ(shown.topLeft(), expected);
    menu.hide();
    ASSERT_TRUE(processEventsUntil([&] { return !menu.isVisible(); }));
  }
}

// A second click on the icon closes the menu the first opened.
TEST_F(StatusNotifierTrayTest, ASecondClickClosesTheMenu) {
  FakeStatusNotifierWatcher panel(address_);
  ASSERT_TRUE(panel.takeName());
  StatusBarController controller;
  controller.install([] {});
  ASSERT_TRUE(processEventsUntil([&] { return controller.notifierItem() != nullptr; }));
  const StatusNotifierItem& item = *controller.notifierItem();
  const QMenu& menu = *controller.menu();
  const QVariantList at{40, 10};
  const QString activate = QStringLiteral("Activate");
  const QString interface = QString::fromLatin1(StatusNotifierItem::itemInterface);
  ASSERT_EQ(panelCall(panel, item, interface, activate, at).type(), QDBusMessage::ReplyMessage);
  ASSERT_TRUE(processEventsUntil([&] { return menu.isVisible(); }));
  ASSERT_EQ(panelCall(panel, item, interface, activate, at).type(), QDBusMessage::ReplyMessage);
  EXPECT_TRUE(processEventsUntil([&] { return !menu.isVisible(); }));
}

// During a screen recording a click stops it; asking for the menu does nothing, as the menu button does.
TEST_F(StatusNotifierTrayTest, DuringAScreenRecordingAClickStopsIt) {
  int stops = 0;
  ShellServices::shared().stopRecording = [&] { ++stops; };
  FakeStatusNotifierWatcher panel(address_);
  ASSERT_TRUE(panel.takeName());
  StatusBarController controller;
  controller.install([] {});
  ASSERT_TRUE(processEventsUntil([&] { return controller.notifierItem() != nullptr; }));
  const StatusNotifierItem& item = *controller.notifierItem();
  ActivityMonitor::shared().update({CaptureActivity::ScreenRecording{false}});
  ASSERT_TRUE(processEventsUntil([&] { return controller.statusItem()->contextMenu() == nullptr; }));
  const QString interface = QString::fromLatin1(StatusNotifierItem::itemInterface);
  for (const char* member : {"ContextMenu", "SecondaryActivate"})
    panelCall(panel, item, interface, QString::fromLatin1(member), {30, 10});
  EXPECT_EQ(stops, 0);
  EXPECT_FALSE(controller.menu()->isVisible());
  panelCall(panel, item, interface, QStringLiteral("Activate"), {30, 10});
  EXPECT_EQ(stops, 1);
  EXPECT_FALSE(controller.menu()->isVisible());
}

}  // namespace
}  // namespace pictavo
