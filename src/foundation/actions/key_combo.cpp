#include "foundation/actions/key_combo.h"

#include <array>
#include <utility>

namespace pictavo {
namespace {

struct NamedKey {
  std::uint32_t code;
  const char* name;
};

constexpr std::array<NamedKey, 47> characterKeys = {{
    {0, "A"},  {1, "S"},  {2, "D"},  {3, "F"},  {4, "H"},  {5, "G"},  {6, "Z"},  {7, "X"},  {8, "C"},
    {9, "V"},  {11, "B"}, {12, "Q"}, {13, "W"}, {14, "E"}, {15, "R"}, {16, "Y"}, {17, "T"}, {18, "1"},
    {19, "2"}, {20, "3"}, {21, "4"}, {22, "6"}, {23, "5"}, {24, "="}, {25, "9"}, {26, "7"}, {27, "-"},
    {28, "8"}, {29, "0"}, {30, "]"}, {31, "O"}, {32, "U"}, {33, "["}, {34, "I"}, {35, "P"}, {37, "L"},
    {38, "J"}, {39, "'"}, {40, "K"}, {41, ";"}, {42, "\\"}, {43, ","}, {44, "/"}, {45, "N"}, {46, "M"},
    {47, "."}, {50, "`"},
}};

// Named as Linux key labels read, not as the glyphs of the other platform.
constexpr std::array<NamedKey, 14> namedKeys = {{
    {36, "Return"}, {48, "Tab"},    {49, "Space"}, {51, "Backspace"}, {53, "Esc"},   {115, "Home"},
    {116, "PgUp"},  {117, "Del"},   {119, "End"},  {121, "PgDown"},   {123, "Left"}, {124, "Right"},
    {125, "Down"},  {126, "Up"},
}};

constexpr std::array<std::uint32_t, 19> functionKeyCodes = {122, 120, 99,  118, 96,  97,  98,  100, 101, 109,
                                                            103, 111, 105, 107, 113, 106, 64,  79,  80};

}  // namespace

bool KeyCombo::isFunctionKey(std::uint32_t keyCode) {
  for (const std::uint32_t code : functionKeyCodes)
    if (code == keyCode) return true;
  return false;
}

std::optional<QString> KeyCombo::keyName(std::uint32_t keyCode) {
  for (const NamedKey& key : characterKeys)
    if (key.code == keyCode) return QString::fromUtf8(key.name);
  for (const NamedKey& key : namedKeys)
    if (key.code == keyCode) return QString::fromUtf8(key.name);
  for (std::size_t i = 0; i < functionKeyCodes.size(); ++i)
    if (functionKeyCodes[i] == keyCode) return QStringLiteral("F%1").arg(i + 1);
  return std::nullopt;
}

bool KeyCombo::isRegistrable() const {
  if (keyCode > 0xFFFF || (modifiers & ~allModifiers) != 0 || !keyName(keyCode)) return false;
  return isFunctionKey(keyCode) || (modifiers & (command | option | control)) != 0;
}

QString KeyCombo::modifierPrefix(std::uint32_t modifiers) {
  static constexpr std::array<std::pair<std::uint32_t, const char*>, 4> order = {{
      {command, "Ctrl+"}, {option, "Alt+"}, {shift, "Shift+"}, {control, "Super+"},
  }};
  QString text;
  for (const auto& [bit, label] : order)
    if (modifiers & bit) text += QLatin1StringView(label);
  return text;
}

QString KeyCombo::displayString() const {
  return modifierPrefix(modifiers) + keyName(keyCode).value_or(QStringLiteral("?"));
}

}  // namespace pictavo
