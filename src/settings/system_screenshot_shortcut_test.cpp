#include "settings/system_screenshot_shortcut.h"

#include "foundation/widgets/status/status_views.h"
#include "foundation/widgets/label/label.h"
#include "foundation/widgets/layout/view_tree.h"

#include <QGraphicsOpacityEffect>

#include <gtest/gtest.h>

#include <memory>

namespace pictavo {
namespace {

constexpr std::uint32_t key3 = 20, keyR = 15;

TEST(SystemScreenshotShortcutTest, DesktopKeyTextsBecomeShortcuts) {
  struct Case {
    QStringList accelerators;
    QString keys;
    std::optional<KeyCombo> combo;
    bool enabled;
  };
  const Case cases[] = {
      {{QStringLiteral("<Shift>Print")}, QStringLiteral("Shift+Print"), std::nullopt, true},
      {{QStringLiteral("<Primary><Shift>3"), QStringLiteral("<Alt>4")}, QStringLiteral("Ctrl+Shift+3"),
       KeyCombo{key3, KeyCombo::command | KeyCombo::shift}, true},
      {{QStringLiteral("<Shift><Control><Alt>r")}, QStringLiteral("Ctrl+Alt+Shift+R"),
       KeyCombo{keyR, KeyCombo::command | KeyCombo::option | KeyCombo::shift}, true},
      {{QStringLiteral("Meta+Shift+3")}, QStringLiteral("Shift+Super+3"), KeyCombo{key3, KeyCombo::shift | KeyCombo::control}, true},
      {{QStringLiteral("Shift+3")}, QStringLiteral("Shift+3"), std::nullopt, true},  // ours need more than Shift
      {{}, QString(), std::nullopt, false},
  };
  for (const Case& c : cases) {
    const auto shortcut = SystemScreenshotShortcut::fromKeys(QStringLiteral("id"), c.accelerators);
    EXPECT_EQ(shortcut.keys, c.keys) << c.accelerators.join(u' ').toStdString();
    EXPECT_EQ(shortcut.combo, c.combo) << c.accelerators.join(u' ').toStdString();
    EXPECT_EQ(shortcut.isEnabled, c.enabled) << c.accelerators.join(u' ').toStdString();
  }
}

TEST(SystemScreenshotShortcutTest, KdeShortcutsAreItsDefaultsChangedByTheConfigFile) {
  const auto untouched = SystemScreenshotShortcut::fromKdeShortcuts(QString());
  ASSERT_EQ(untouched.size(), 5u);
  EXPECT_EQ(untouched[0].keys, QStringLiteral("Print"));
  EXPECT_TRUE(untouched[3].isEnabled);

  const auto older = SystemScreenshotShortcut::fromKdeShortcuts(QStringLiteral(
      "[kwin]\nFullScreenScreenShot=Ctrl+Alt+3,none,Other\n"
      "[org.kde.spectacle.desktop]\nFullScreenScreenShot=none,Shift+Print,Capture Entire Desktop\n"
      "RectangularRegionScreenShot=Meta+Shift+3\tMeta+Shift+Print,Meta+Shift+Print,Capture Region\n"));
  EXPECT_FALSE(older[1].isEnabled);
  EXPECT_EQ(older[3].combo, (KeyCombo{key3, KeyCombo::shift | KeyCombo::control}));

  const auto newer = SystemScreenshotShortcut::fromKdeShortcuts(
      QStringLiteral("[services][org.kde.spectacle.desktop]\n_launch=\nActiveWindowScreenShot=Ctrl+Alt+3\n"));
  EXPECT_FALSE(newer[0].isEnabled);
  EXPECT_EQ(newer[2].combo, (KeyCombo{key3, KeyCombo::command | KeyCombo::option}));
  EXPECT_EQ(newer[4].keys, QStringLiteral("Ctrl+Super+Print"));
}

TEST(SystemScreenshotShortcutTest, OnlyAnEnabledShortcutOnTheSameKeysConflicts) {
  const KeyCombo ctrlShift3{key3, KeyCombo::command | KeyCombo::shift};
  auto on = SystemScreenshotShortcut::fromKeys(QStringLiteral("a"), {QStringLiteral("<Primary><Shift>3")});
  auto off = on;
  off.isEnabled = false;
  EXPECT_EQ(systemShortcutConflictNote(std::nullopt, {on}), std::nullopt);
  EXPECT_EQ(systemShortcutConflictNote(ctrlShift3, {off}), std::nullopt);
  EXPECT_EQ(systemShortcutConflictNote(KeyCombo{key3, KeyCombo::command}, {on}), std::nullopt);
  const auto note = systemShortcutConflictNote(ctrlShift3, {off, on});
  ASSERT_TRUE(note);
  EXPECT_TRUE(note->startsWith(QStringLiteral("The desktop uses Ctrl+Shift+3 for its own screenshots"))) << note->toStdString();
}

QString panelText(QWidget* panel) {
  auto* text = firstSubview<Label>(panel, QStringLiteral("settings.systemShortcuts.text"));
  return text ? text->text() : QStringLiteral("<none>");
}

TEST(SystemScreenshotShortcutTest, ThePanelSaysWhetherAnyShortcutIsOnAndDimsTheOnesThatAreOff) {
  auto first = SystemScreenshotShortcut::fromKeys(QStringLiteral("a"), {QStringLiteral("Print")});
  auto second = SystemScreenshotShortcut::fromKeys(QStringLiteral("b"), {QStringLiteral("<Shift>Print")});
  second.isEnabled = false;
  std::unique_ptr<QWidget> panel(systemShortcutsPanel({first, second}, QStringLiteral("settings"), true, [] {}));
  EXPECT_EQ(panel->objectName(), QStringLiteral("settings.systemShortcuts"));
  EXPECT_TRUE(panelText(panel.get()).startsWith(QStringLiteral("The desktop keeps these")));
  const auto caps = panel->findChildren<KeyCapView*>();
  ASSERT_EQ(caps.size(), 2);
  EXPECT_EQ(caps[0]->graphicsEffect(), nullptr);
  EXPECT_EQ(caps[1]->accessibleName(), QStringLiteral("Shift+Print, Off"));
  EXPECT_DOUBLE_EQ(qobject_cast<QGraphicsOpacityEffect*>(caps[1]->graphicsEffect())->opacity(), 0.45);
  EXPECT_EQ(panel->findChild<Chip*>()->text(), QStringLiteral("On in the desktop"));
  EXPECT_NE(panel->findChild<QWidget*>(QStringLiteral("settings.keyboardSettings")), nullptr);

  first.isEnabled = false;
  panel.reset(systemShortcutsPanel({first, second}, QStringLiteral("onboarding"), false, {}));
  EXPECT_EQ(panel->findChild<Chip*>()->text(), QStringLiteral("Off in the desktop"));
  EXPECT_EQ(panel->findChild<QWidget*>(QStringLiteral("onboarding.keyboardSettings")), nullptr);

  panel.reset(systemShortcutsPanel({}, QStringLiteral("settings"), true, {}));
  EXPECT_TRUE(panelText(panel.get()).startsWith(QStringLiteral("Pictavo can't read this desktop's"))) << panelText(panel.get()).toStdString();
  EXPECT_EQ(panel->findChild<Chip*>(), nullptr);
}

}  // namespace
}  // namespace pictavo
