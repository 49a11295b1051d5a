// Quitting the built `Pictavo` from its tray menu while the main window is open, as a user does.
#include "app/recording_e2e_support.h"

#include <gtest/gtest.h>

namespace pictavo {
namespace {

using namespace testsupport;

TEST(QuitWmTest, QuitFromTheTrayEndsTheApplicationWhileTheMainWindowIsOpen) {
  TrayHost tray;
  ASSERT_TRUE(tray.process.waitForStarted(10'000));
  ASSERT_TRUE(tray.ready());
  RunningApplication running;
  ASSERT_TRUE(running.start()) << running.output();

  ASSERT_TRUE(chooseTrayItem(running.pid(), QStringLiteral("menu.openPictavo"))) << running.output();
  ASSERT_TRUE(eventually([&] { return windowWhere(running.pid(), [](const QRect& r) { return r.width() >= 800; }).has_value(); },
                         std::chrono::seconds(30)))
      << running.output();
  // Shown and active, as a user sees it before reaching for the tray again.
  const auto mainWindowActive = [&] {
    QProcess active;
    active.start(QStringLiteral("xdotool"), {QStringLiteral("getactivewindow"), QStringLiteral("getwindowpid")});
    return active.waitForFinished(10'000) && active.readAllStandardOutput().trimmed().toLongLong() == running.pid();
  };
  eventually(mainWindowActive, std::chrono::seconds(30));

  ASSERT_TRUE(chooseTrayItem(running.pid(), QStringLiteral("statusMenu.quit"))) << running.output();
  EXPECT_TRUE(running.exitsCleanly(60'000)) << running.output();
}

}  // namespace
}  // namespace pictavo
