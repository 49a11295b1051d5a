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
// Stored bits of an X11 modifier mask (Lock, Mod2, Mod3 and Mod5 are dropped).
std::uint32_t modifierBitsOfX11(std::uint16_t mask);
// The stored key code of an X key code by the key's position (evdev codes, as Xorg and Xvfb use them; F1 to F12 only), so that a
// key reads as its place on the ANSI layout whatever the layout types; none for a key without a stored code.
std::optional<std::uint32_t> keyCodeOfX11(std::uint8_t x11KeyCode);

}  // namespace KeyTable
}  // namespace pictavo
