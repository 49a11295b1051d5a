// The settings window of the built, running `Pictavo`, used as a user does: the tray opens it, the keyboard and
// mouse (XTest) change settings, and the settings file and the application's behaviour follow.
#include "app/recording_e2e_support.h"
#include "app/test_pictures.h"
#include "foundation/actions/app_action.h"
#include "foundation/settings/app_settings.h"
#include "platform/defaults/user_defaults.h"
#include "platform/paths/app_paths.h"

#include <QGuiApplication>
#include <QScreen>

#include <gtest/gtest.h>

namespace pictavo {
namespace {

using namespace testsupport;

// What the settings file says now, read afresh as the application's next start would.
template <typename T>
bool eventuallyStored(const std::function<T(AppSettings&)>& read, const T& wanted) {
  return eventually([&] {
    UserDefaults defaults(AppPaths::configFolder() / "settings.json");
    AppSettings settings(defaults);
    return read(settings) == wanted;
  }, std::chrono::seconds(20));
}

// A click in the middle of the sidebar focuses one of its rows; the arrows then go to the top and down to `row`,
// as they never wrap.
void goToSection(const QRect& window, int row) {
  click({window.left() + 100, window.top() + 200});
  for (int i = 0; i < 8; ++i) pressKeys(QStringLiteral("Up"));
  for (int i = 0; i < row; ++i) pressKeys(QStringLiteral("Down"));
}

// From a sidebar row, Tab passes the rows below it, then the page's controls in order.
void tabToControl(int row, int control) {
  for (int i = 0; i < (8 - row) + control; ++i) pressKeys(QStringLiteral("Tab"));
}

TEST(SettingsWindowWmTest, ChangesMadeInTheWindowTakeEffect) {
  TrayHost tray;
  ASSERT_TRUE(tray.process.waitForStarted(10'000));
  ASSERT_TRUE(tray.ready());
  RunningApplication running;
  ASSERT_TRUE(running.start()) << running.output();

  ASSERT_TRUE(chooseTrayItem(running.pid(), QStringLiteral("menu.settings"))) << running.output();
  const auto isSettings = [](const QRect& r) { return r.width() >= 760 && r.height() >= 520 && r.width() < 1200; };
  std::optional<ShownWindow> window;
  ASSERT_TRUE(eventually([&] { return (window = windowWhere(running.pid(), isSettings)).has_value(); },
                         std::chrono::seconds(30)))
      << running.output();
  const QRect frame = window->frame;

  // Capture › "Copy to clipboard", the page's first control.
  goToSection(frame, 1);
  tabToControl(1, 1);
  pressKeys(QStringLiteral("space"));
  EXPECT_TRUE(eventuallyStored<bool>([](AppSettings& s) { return s.copyAfterCapture(); }, false)) << running.output();

  // Shortcuts › Capture Area, after "Restore Defaults": Alt+Shift+Z, which Capture Window held.
  goToSection(frame, 3);
  tabToControl(3, 2);
  pressKeys(QStringLiteral("space"));
  QThread::msleep(300);
  pressKeys(QStringLiteral("alt+shift+z"));
  using Shortcut = std::optional<KeyCombo>;
  const KeyCombo altShiftZ{6, KeyCombo::option | KeyCombo::shift};
  EXPECT_TRUE(eventuallyStored<Shortcut>([](AppSettings& s) { return s.shortcut(AppAction::captureArea); }, altShiftZ))
      << running.output();
  EXPECT_TRUE(eventuallyStored<Shortcut>([](AppSettings& s) { return s.shortcut(AppAction::captureWindow); }, std::nullopt));
  // The new keys start an area capture: its overlay covers the screen.
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  QThread::msleep(300);
  pressKeys(QStringLiteral("alt+shift+z"));
  EXPECT_TRUE(eventually([&] { return windowWhere(running.pid(), [&](const QRect& r) { return r == screen; }).has_value(); },
                         std::chrono::seconds(20)))
      << running.output();
  pressKeys(QStringLiteral("Escape"));
  ASSERT_TRUE(eventually([&] { return !windowWhere(running.pid(), [&](const QRect& r) { return r == screen; }); },
                         std::chrono::seconds(20)));

  // Automation › "Allow AI assistants and the command line", after the two link switches and three examples.
  ASSERT_TRUE(eventually([&] { return (window = windowWhere(running.pid(), isSettings)).has_value(); },
                         std::chrono::seconds(20)));
  goToSection(window->frame, 8);
  tabToControl(8, 6);
  pressKeys(QStringLiteral("space"));
  EXPECT_TRUE(eventuallyStored<bool>([](AppSettings& s) { return s.allowMCP(); }, true)) << running.output();
  QProcess history;
  history.start(builtApplication(), {QStringLiteral("--cli"), QStringLiteral("history")});
  ASSERT_TRUE(history.waitForFinished(120'000));
  EXPECT_EQ(history.exitCode(), 0) << history.readAll().toStdString();

  // Wider than 784 points of page: the groups stand in two columns.
  xdotool({QStringLiteral("windowsize"), window->id, QStringLiteral("1400"), QStringLiteral("700")});
  ASSERT_TRUE(eventually([&] { return windowWhere(running.pid(), [](const QRect& r) { return r.width() == 1400; }).has_value(); },
                         std::chrono::seconds(20)));
  QThread::msleep(500);
  const auto wide = windowWhere(running.pid(), [](const QRect& r) { return r.width() == 1400; });
  ASSERT_TRUE(wide);
  const QImage shot = QGuiApplication::primaryScreen()
                          ->grabWindow(0, wide->frame.x(), wide->frame.y(), wide->frame.width(), wide->frame.height())
                          .toImage();
  ASSERT_TRUE(shot.save(testing::picturePath(QStringLiteral("settings-wide.png"))));
}

}  // namespace
}  // namespace pictavo
