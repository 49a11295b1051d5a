#include "app/status_bar_controller.h"

#include "app/recording_e2e_support.h"
#include "app/test_pictures.h"
#include "platform/testing/event_loop.h"

#include <QApplication>
#include <QMenu>
#include <QPainter>
#include <QProcess>
#include <QScopeGuard>
#include <QScreen>
#include <QSystemTrayIcon>

#include <gtest/gtest.h>

namespace pictavo {
namespace {

using testsupport::TrayHost;

bool trayIconShown() {
  for (QWidget* widget : QApplication::allWidgets())
    if (QByteArray(widget->metaObject()->className()) == "QSystemTrayIconSys" && widget->isVisible()) return true;
  return false;
}

TEST(StatusBarControllerWmTest, TheIconSitsInTheTrayAndItsMenuOpens) {
  TrayHost host;
  ASSERT_TRUE(host.process.waitForStarted(10'000));
  ASSERT_TRUE(processEventsUntil([] { return QSystemTrayIcon::isSystemTrayAvailable(); }));
  StatusBarController& controller = StatusBarController::shared();
  controller.install([] {});
  // On a display shared with later tests the tray would keep this process's icon beside the application's.
  const auto hideIcon = qScopeGuard([&] {
    if (controller.statusItem()) controller.statusItem()->hide();
  });
  ASSERT_TRUE(processEventsUntil(trayIconShown));
  EXPECT_EQ(controller.statusItem()->toolTip(), QStringLiteral("Pictavo — Capture Area Alt+Z"));
  EXPECT_EQ(controller.statusItem()->contextMenu(), controller.menu());

  QScreen* screen = QGuiApplication::primaryScreen();
  controller.menu()->popup(QPoint(screen->geometry().right() - 300, 34));
  ASSERT_TRUE(processEventsUntil([&] { return controller.menu()->isVisible(); }));
  EXPECT_FALSE(controller.menu()->actions().isEmpty());
  processEventsUntil([] { return false; }, std::chrono::milliseconds(500));
  const QRect corner(screen->geometry().right() - 420, 0, 420, controller.menu()->height() + 60);
  QImage shot = screen->grabWindow(0, corner.x(), corner.y(), corner.width(), corner.height()).toImage();
  // The menu as drawn, where it opened (the root grab may precede its first paint).
  QPainter painter(&shot);
  painter.drawPixmap(controller.menu()->pos() - corner.topLeft(), controller.menu()->grab());
  painter.end();
  ASSERT_TRUE(shot.save(testing::picturePath(QStringLiteral("tray.png"))));
  controller.menu()->hide();
}

}  // namespace
}  // namespace pictavo
