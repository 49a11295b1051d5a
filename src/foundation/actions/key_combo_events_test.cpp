#include "foundation/actions/key_combo_events.h"

#include <QKeyEvent>

#include <gtest/gtest.h>

namespace pictavo {
namespace {

TEST(KeyComboEventsTest, TheRecorderTakesOnlyShortcutsItCanName) {
  struct Case {
    int key;
    Qt::KeyboardModifiers modifiers;
    std::optional<KeyCombo> combo;
  } cases[] = {
      {Qt::Key_A, Qt::ShiftModifier, std::nullopt},                                    // shift alone
      {Qt::Key_A, Qt::NoModifier, std::nullopt},
      {Qt::Key_F5, Qt::NoModifier, KeyCombo{96, 0}},                                   // a function key alone
      {Qt::Key_F5, Qt::ShiftModifier, KeyCombo{96, KeyCombo::shift}},
      {Qt::Key_Z, Qt::AltModifier | Qt::ShiftModifier, KeyCombo{6, 0x0A00}},
      {Qt::Key_S, Qt::AltModifier | Qt::MetaModifier, KeyCombo{1, 0x1800}},            // Super is control
      {Qt::Key_Space, Qt::ControlModifier, KeyCombo{49, KeyCombo::command}},
      {Qt::Key_Enter, Qt::ControlModifier | Qt::KeypadModifier, std::nullopt},         // keypad: no name
      {Qt::Key_Z, Qt::AltModifier | Qt::GroupSwitchModifier, KeyCombo{6, KeyCombo::option}},
  };
  for (const Case& c : cases) {
    const QKeyEvent event(QEvent::KeyPress, c.key, c.modifiers);
    EXPECT_EQ(keyComboOfEvent(event), c.combo) << c.key << " " << c.modifiers.toInt();
  }
}

TEST(KeyComboEventsTest, MenusShowTheSameKeysAsTheGrab) {
  EXPECT_EQ(keyEquivalent({6, 0x0A00}), QKeySequence(Qt::AltModifier | Qt::ShiftModifier | Qt::Key_Z));
  EXPECT_EQ(keyEquivalent({96, KeyCombo::command}), QKeySequence(Qt::ControlModifier | Qt::Key_F5));
  EXPECT_EQ(keyEquivalent({49, KeyCombo::command}).toString(), QStringLiteral("Ctrl+Space"));
  EXPECT_TRUE(keyEquivalent({200, KeyCombo::command}).isEmpty());
  EXPECT_EQ(eventFlags({1, 0x1800}), Qt::AltModifier | Qt::MetaModifier);
  EXPECT_EQ(keyComboWithFlags(6, Qt::ControlModifier | Qt::KeypadModifier), (KeyCombo{6, KeyCombo::command}));
}

}  // namespace
}  // namespace pictavo
