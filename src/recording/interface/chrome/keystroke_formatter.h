#pragma once

#include "capture/engine/recording/recording_models.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace pictavo {

// One key press as the keystroke card reads it.
struct KeystrokePress {
  std::optional<std::uint32_t> keyCode;  // the stored key code of the key's position; none when it has none
  std::uint32_t modifiers = 0;           // KeyCombo's modifier bits
  QString characters;                    // what the key types without modifiers
  bool isRepeat = false;
};

// The display text of a key press, read the Linux way: "Ctrl+C", "Ctrl+Shift+4", "A", "Shift+Space".
namespace KeystrokeFormatter {

// None when the press is not shown: plain keys outside the `all` scope, keys without a name or a printable text.
std::optional<QString> text(const KeystrokePress& press, KeystrokeScope scope);
// Whether a text carries a modifier's name ("Ctrl+", "Alt+", "Shift+", "Super+"): a combination, never typing.
bool hasModifierName(const QString& text);
// Ctrl, Alt or Super held: a combination rather than typing (Shift alone still types).
bool isCombination(std::uint32_t modifiers);
// The length of a display text in characters as the user reads them (Unicode scalars).
qsizetype characterCount(const QString& text);

}  // namespace KeystrokeFormatter
}  // namespace pictavo
