#include "foundation/actions/app_action.h"
#include "foundation/actions/capture_mode.h"
#include "foundation/settings/app_settings.h"
#include "platform/notifications/notification_center.h"
#include "platform/paths/app_paths.h"
#include "platform/testing/scratch_user_defaults.h"

#include <gtest/gtest.h>

namespace pictavo {
namespace {

int countPosts(const QString& name, const std::function<void()>& work) {
  int posts = 0;
  auto observation =
      NotificationCenter::defaultCenter().addObserver(name, [&](const Notification&) { ++posts; });
  work();
  return posts;
}

TEST(ActivityMonitorTest, PostsOnlyWhenTheActivityChanges) {
  ActivityMonitor& monitor = ActivityMonitor::shared();
  const QDateTime start = QDateTime::fromSecsSinceEpoch(1'700'000'000);
  const CaptureActivity guide{CaptureActivity::Recording{start, 1, false}};
  const int posts = countPosts(ActivityMonitor::changedNotification, [&] {
    monitor.update(guide);
    monitor.update(guide);
    monitor.update(CaptureActivity{CaptureActivity::Recording{start, 2, false}});
    monitor.update(CaptureActivity{});
    monitor.update(CaptureActivity{});
  });
  EXPECT_EQ(posts, 3);
  EXPECT_EQ(monitor.current(), CaptureActivity{});
}

TEST(CaptureModeTest, RawValuesAreExactAndMapToActions) {
  EXPECT_EQ(enumFromRaw<CaptureMode>("colorPicker"), CaptureMode::colorPicker);
  EXPECT_EQ(enumFromRaw<CaptureMode>("colorpicker"), std::nullopt);
  EXPECT_EQ(action(CaptureMode::colorPicker), AppAction::pickColor);
  EXPECT_EQ(action(CaptureMode::text), AppAction::captureText);
  EXPECT_EQ(enumFromRaw<MainPage>(3), MainPage::pins);
  EXPECT_EQ(enumFromRaw<MainPage>(4), std::nullopt);
  EXPECT_EQ(allCases<AppAction>().size(), 19u);
}

TEST(AppActionTest, TenActionsHaveDefaultShortcuts) {
  int bound = 0;
  for (AppAction action : allCases<AppAction>())
    if (const auto combo = defaultShortcut(action)) {
      ++bound;
      EXPECT_TRUE(combo->isRegistrable()) << rawValue(action).toStdString();
    }
  EXPECT_EQ(bound, 10);
  EXPECT_EQ(defaultShortcut(AppAction::captureWindow), (KeyCombo{6, 0x0A00}));
  EXPECT_EQ(defaultShortcut(AppAction::captureWindow)->displayString().toStdString(), "Alt+Shift+Z");
  EXPECT_EQ(defaultShortcut(AppAction::captureScrolling), (KeyCombo{1, 0x1800}));
  EXPECT_EQ(defaultShortcut(AppAction::openClipboard), std::nullopt);
  EXPECT_EQ(title(AppAction::openImage).toStdString(), "Open Image…");
  EXPECT_EQ(symbol(AppAction::phone).toStdString(), "iphone");
}

TEST(KeyComboTest, RegistrableCombos) {
  struct Case {
    KeyCombo combo;
    bool registrable;
  } cases[] = {
      {{0, KeyCombo::shift}, false},                      // shift alone is not enough
      {{96, 0}, true},                                    // F5 alone
      {{96, KeyCombo::shift}, true},                      // shift F5
      {{82, KeyCombo::command}, false},                   // a keypad key has no name
      {{6, KeyCombo::option | KeyCombo::capsLock}, false},  // caps lock is no modifier of a shortcut
      {{6, KeyCombo::control}, true},
      {{0x10006, KeyCombo::option}, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.combo.isRegistrable(), c.registrable) << c.combo.keyCode << " " << c.combo.modifiers;
}

TEST(KeyComboTest, DisplayStrings) {
  EXPECT_EQ((KeyCombo{1, 0x1800}).displayString().toStdString(), "Alt+Super+S");
  EXPECT_EQ((KeyCombo{6, 0x0900}).displayString().toStdString(), "Ctrl+Alt+Z");
  EXPECT_EQ((KeyCombo{200, KeyCombo::command}).displayString().toStdString(), "Ctrl+?");
  EXPECT_EQ((KeyCombo{49, KeyCombo::command}).displayString().toStdString(), "Ctrl+Space");
  EXPECT_EQ((KeyCombo{80, 0}).displayString().toStdString(), "F19");
  EXPECT_FALSE(KeyCombo::keyName(10).has_value());
}

TEST(KeyComboTest, StoredShortcutsFallBackToTheDefault) {
  testing::ScratchUserDefaults defaults{"combo.json"};
  AppSettings settings{defaults};
  EXPECT_EQ(settings.shortcut(AppAction::captureArea), (KeyCombo{6, KeyCombo::option}));
  settings.setShortcut(std::optional<KeyCombo>{KeyCombo{6, KeyCombo::option | KeyCombo::capsLock}},
                       AppAction::captureArea, false);
  EXPECT_EQ(settings.shortcut(AppAction::captureArea), (KeyCombo{6, KeyCombo::option}));
  settings.setShortcut(std::optional<KeyCombo>{}, AppAction::captureArea, false);
  EXPECT_EQ(settings.shortcut(AppAction::captureArea), std::nullopt);
  settings.setShortcut(std::optional<KeyCombo>{KeyCombo{96, 0}}, AppAction::captureText, false);
  EXPECT_EQ(settings.shortcut(AppAction::captureText), (KeyCombo{96, 0}));
}

}  // namespace
}  // namespace pictavo
