#include "recording/interface/chrome/keystroke_formatter.h"

#include "foundation/actions/key_combo.h"

#include <array>
#include <utility>

namespace pictavo::KeystrokeFormatter {
namespace {

// In the order KeyCombo writes them.
constexpr std::array<std::pair<std::uint32_t, const char*>, 4> keystrokeModifierNames = {{
    {KeyCombo::command, "Ctrl+"}, {KeyCombo::option, "Alt+"}, {KeyCombo::shift, "Shift+"}, {KeyCombo::control, "Super+"},
}};

std::optional<QString> keystrokeKeyText(const KeystrokePress& press) {
  if (press.keyCode) {
    if (auto name = KeyCombo::keyName(*press.keyCode)) return name;
  }
  const QList<uint> scalars = press.characters.toUcs4();
  if (scalars.isEmpty()) return std::nullopt;
  if (QChar::category(char32_t(scalars.front())) == QChar::Other_Control) return std::nullopt;
  if (press.characters.trimmed().isEmpty()) return std::nullopt;
  return press.characters.toUpper();
}

}  // namespace

bool isCombination(std::uint32_t modifiers) {
  return (modifiers & (KeyCombo::command | KeyCombo::option | KeyCombo::control)) != 0;
}

qsizetype characterCount(const QString& text) { return text.toUcs4().size(); }

std::optional<QString> text(const KeystrokePress& press, KeystrokeScope scope) {
  const bool combination = isCombination(press.modifiers);
  if (!combination && scope != KeystrokeScope::all) return std::nullopt;
  const auto key = keystrokeKeyText(press);
  if (!key) return std::nullopt;
  QString prefix;
  for (const auto& [bit, name] : keystrokeModifierNames) {
    if ((press.modifiers & bit) == 0) continue;
    // Shift on a character is already in the character; it shows on named keys and in combinations.
    if (bit == KeyCombo::shift && !combination && characterCount(*key) <= 1) continue;
    prefix += QLatin1StringView(name);
  }
  return prefix + *key;
}

bool hasModifierName(const QString& text) {
  for (const auto& [bit, name] : keystrokeModifierNames) {
    if (text.contains(QLatin1StringView(name))) return true;
  }
  return false;
}

}  // namespace pictavo::KeystrokeFormatter
