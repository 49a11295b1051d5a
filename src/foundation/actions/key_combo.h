#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

namespace pictavo {

// A shortcut as stored: a virtual key code of the ANSI layout and the four modifier bits of the settings
// format. Both are a file format, so they stay as stored; the platform's key tables translate them.
struct KeyCombo {
  // Modifier bits. On Linux the command bit is Ctrl, option Alt, control Super.
  static constexpr std::uint32_t command = 0x0100;
  static constexpr std::uint32_t shift = 0x0200;
  static constexpr std::uint32_t capsLock = 0x0400;
  static constexpr std::uint32_t option = 0x0800;
  static constexpr std::uint32_t control = 0x1000;
  static constexpr std::uint32_t allModifiers = command | shift | option | control;

  std::uint32_t keyCode = 0;
  std::uint32_t modifiers = 0;

  bool operator==(const KeyCombo&) const = default;

  // A function key, a key name, and command, option or control unless the key is a function key.
  bool isRegistrable() const;
  // Modifiers as Linux users read them, then the key: "Alt+Shift+Z", "Ctrl+Space", "Ctrl+?".
  QString displayString() const;
  // The modifier part of a display string, in the same order: "Ctrl+Alt+Shift+Super+".
  static QString modifierPrefix(std::uint32_t modifiers);

  // The key's name ("Z", "Space", "F5", "Left"), or none for a code without one.
  static std::optional<QString> keyName(std::uint32_t keyCode);
  static bool isFunctionKey(std::uint32_t keyCode);
};

}  // namespace pictavo

template <>
struct std::hash<pictavo::KeyCombo> {
  std::size_t operator()(const pictavo::KeyCombo& combo) const noexcept {
    return std::hash<std::uint64_t>{}((std::uint64_t{combo.keyCode} << 32) | combo.modifiers);
  }
};
