#include "recording/interface/chrome/keystroke_formatter.h"

#include "foundation/actions/key_combo.h"

#include <gtest/gtest.h>

namespace pictavo {
namespace {

constexpr std::uint32_t ctrl = KeyCombo::command, alt = KeyCombo::option, shift = KeyCombo::shift,
                        super = KeyCombo::control;

TEST(KeystrokeFormatterTest, NamesKeysTheLinuxWay) {
  struct Row {
    std::optional<std::uint32_t> keyCode;
    std::uint32_t modifiers;
    QString characters;
    KeystrokeScope scope;
    std::optional<QString> expected;
  } rows[] = {
      {8, ctrl, "c", KeystrokeScope::combinations, "Ctrl+C"},
      {21, ctrl | shift, "4", KeystrokeScope::combinations, "Ctrl+Shift+4"},
      {6, ctrl | alt | shift | super, "z", KeystrokeScope::combinations, "Ctrl+Alt+Shift+Super+Z"},
      // Plain keys only in the `all` scope; Shift shows only on named keys.
      {0, 0, "a", KeystrokeScope::combinations, std::nullopt},
      {0, shift, "a", KeystrokeScope::combinations, std::nullopt},
      {0, shift, "a", KeystrokeScope::all, "A"},
      {49, shift, " ", KeystrokeScope::all, "Shift+Space"},
      {48, shift, "\t", KeystrokeScope::all, "Shift+Tab"},
      {96, shift, "", KeystrokeScope::all, "Shift+F5"},
      {36, 0, "\r", KeystrokeScope::all, "Return"},
      // The key's position names it, whatever the layout types there.
      {12, ctrl, "a", KeystrokeScope::combinations, "Ctrl+Q"},
      // Keys without a stored code read as what they type.
      {std::nullopt, ctrl, "<", KeystrokeScope::combinations, "Ctrl+<"},
      {std::nullopt, 0, QString::fromUtf8("é"), KeystrokeScope::all, QString::fromUtf8("É")},
      {std::nullopt, ctrl, "", KeystrokeScope::combinations, std::nullopt},
      {std::nullopt, ctrl, "\x1b", KeystrokeScope::combinations, std::nullopt},
      {std::nullopt, ctrl, " \n", KeystrokeScope::combinations, std::nullopt},
  };
  for (const Row& row : rows) {
    const KeystrokePress press{row.keyCode, row.modifiers, row.characters};
    EXPECT_EQ(KeystrokeFormatter::text(press, row.scope), row.expected)
        << row.keyCode.value_or(999) << " " << row.modifiers << " " << row.characters.toStdString();
  }
}

TEST(KeystrokeFormatterTest, ModifierNamesMarkCombinationsButTypedCapitalsDoNot) {
  EXPECT_TRUE(KeystrokeFormatter::hasModifierName("Ctrl+S"));
  EXPECT_TRUE(KeystrokeFormatter::hasModifierName("Shift+Space"));
  EXPECT_FALSE(KeystrokeFormatter::hasModifierName("CTRL+ALT+"));  // typed, not held
  EXPECT_FALSE(KeystrokeFormatter::hasModifierName("HELLO"));
}

}  // namespace
}  // namespace pictavo
