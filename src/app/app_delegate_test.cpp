#include "app/app_delegate.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTimer>

#include <gtest/gtest.h>

namespace pictavo {
namespace {

TEST(AppDelegateTest, TrayMenuQuitsTheApplication) {
  AppDelegate delegate;
  delegate.applicationDidFinishLaunching();
  ASSERT_NE(delegate.statusItem(), nullptr);
  EXPECT_FALSE(delegate.statusItem()->icon().isNull());

  Q_EMIT delegate.statusMenu()->aboutToShow();  // the menu is built as it opens
  QAction* quit = delegate.statusMenu()->findChild<QAction*>(QStringLiteral("statusMenu.quit"));
  ASSERT_NE(quit, nullptr);
  EXPECT_EQ(quit->text(), QStringLiteral("Quit Pictavo"));

  QTimer::singleShot(0, quit, &QAction::trigger);
  // exec() returns only because the Quit item ended the loop; a safety timer fails the test instead of hanging.
  // The timer goes with the test, so it cannot fire in a later one that shares this process.
  bool timedOut = false;
  QTimer safety;
  safety.setSingleShot(true);
  QObject::connect(&safety, &QTimer::timeout, [&] {
    timedOut = true;
    QApplication::exit(1);
  });
  safety.start(10'000);
  EXPECT_EQ(QApplication::exec(), 0);
  EXPECT_FALSE(timedOut);
  delegate.applicationWillTerminate();
}

}  // namespace
}  // namespace pictavo
