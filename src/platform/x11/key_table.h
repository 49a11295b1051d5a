#pragma once

#include <Qt>

#include <cstdint>
#include <optional>

namespace pictavo {

// The one table between stored shortcuts (virtual key codes of the ANSI layout and the four modifier bits of
// the settings format) and the keys of the Linux desktop: X11 keysyms for the key grab, Qt keys and
// modifiers for key events and menus. Command is Ctrl, Option Alt, Control Super, Shift Shift.
namespace KeyTable {

inline constexpr std::uint32_t commandBit = 0x0100;
inline constexpr std::uint32_t shiftBit = 0x0200;
inline constexpr std::uint32_t optionBit = 0x0800;
inline constexpr std::uint32_t controlBit = 0x1000;

// The keysym a grab asks for (lower-case letters, unshifted characters), or none for a code without one.
std::optional<std::uint32_t> keysym(std::uint32_t keyCode);
// The stored key code of a Qt key (letters in either case), or none.
std::optional<std::uint32_t> keyCode(int qtKey);
// The Qt key of a stored key code, or none.
std::optional<int> qtKey(std::uint32_t keyCode);

// Stored bits from Qt modifiers (other modifiers are dropped) and back.
std::uint32_t modifierBits(Qt::KeyboardModifiers modifiers);
Qt::KeyboardModifiers qtModifiers(std::uint32_t bits);
// The X11 modifier mask of stored bits: Control, Mod1 (Alt), Mod4 (Super), Shift.
std::uint16_t x11Modifiers(std::uint32_t bits);

}  // namespace KeyTable
}  // namespace pictavo
