#include "platform/x11/key_table.h"

#include <array>

namespace pictavo::KeyTable {
namespace {

struct KeyRow {
  std::uint32_t code;
  std::uint32_t keysym;
  int qtKey;
};

// Character keys: the keysym is the unshifted character, the Qt key its upper-case form.
constexpr KeyRow character(std::uint32_t code, char c) {
  const int upper = (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c;
  return {code, static_cast<std::uint32_t>(c), upper};
}

constexpr std::array<KeyRow, 80> rows = {{
    character(0, 'a'),  character(1, 's'),  character(2, 'd'),  character(3, 'f'),  character(4, 'h'),
    character(5, 'g'),  character(6, 'z'),  character(7, 'x'),  character(8, 'c'),  character(9, 'v'),
    character(11, 'b'), character(12, 'q'), character(13, 'w'), character(14, 'e'), character(15, 'r'),
    character(16, 'y'), character(17, 't'), character(18, '1'), character(19, '2'), character(20, '3'),
    character(21, '4'), character(22, '6'), character(23, '5'), character(24, '='), character(25, '9'),
    character(26, '7'), character(27, '-'), character(28, '8'), character(29, '0'), character(30, ']'),
    character(31, 'o'), character(32, 'u'), character(33, '['), character(34, 'i'), character(35, 'p'),
    character(37, 'l'), character(38, 'j'), character(39, '\''), character(40, 'k'), character(41, ';'),
    character(42, '\\'), character(43, ','), character(44, '/'), character(45, 'n'), character(46, 'm'),
    character(47, '.'), character(50, '`'),
    {36, 0xff0d, Qt::Key_Return},   {48, 0xff09, Qt::Key_Tab},      {49, 0x0020, Qt::Key_Space},
    {51, 0xff08, Qt::Key_Backspace}, {53, 0xff1b, Qt::Key_Escape},  {115, 0xff50, Qt::Key_Home},
    {116, 0xff55, Qt::Key_PageUp},  {117, 0xffff, Qt::Key_Delete},  {119, 0xff57, Qt::Key_End},
    {121, 0xff56, Qt::Key_PageDown}, {123, 0xff51, Qt::Key_Left},   {124, 0xff53, Qt::Key_Right},
    {125, 0xff54, Qt::Key_Down},    {126, 0xff52, Qt::Key_Up},
    // F1 to F19: keysyms F1 = 0xffbe upwards.
    {122, 0xffbe, Qt::Key_F1},  {120, 0xffbf, Qt::Key_F2},  {99, 0xffc0, Qt::Key_F3},   {118, 0xffc1, Qt::Key_F4},
    {96, 0xffc2, Qt::Key_F5},   {97, 0xffc3, Qt::Key_F6},   {98, 0xffc4, Qt::Key_F7},   {100, 0xffc5, Qt::Key_F8},
    {101, 0xffc6, Qt::Key_F9},  {109, 0xffc7, Qt::Key_F10}, {103, 0xffc8, Qt::Key_F11}, {111, 0xffc9, Qt::Key_F12},
    {105, 0xffca, Qt::Key_F13}, {107, 0xffcb, Qt::Key_F14}, {113, 0xffcc, Qt::Key_F15}, {106, 0xffcd, Qt::Key_F16},
    {64, 0xffce, Qt::Key_F17},  {79, 0xffcf, Qt::Key_F18},  {80, 0xffd0, Qt::Key_F19},
}};

struct PositionRow {
  std::uint8_t x11;
  std::uint8_t code;
};

// Evdev key codes plus 8, as the X server numbers them. The keys after F12 carry other symbols there.
constexpr std::array<PositionRow, 73> positions = {{
    {38, 0},   {39, 1},   {40, 2},   {41, 3},   {43, 4},   {42, 5},   {52, 6},   {53, 7},   {54, 8},   {55, 9},
    {56, 11},  {24, 12},  {25, 13},  {26, 14},  {27, 15},  {29, 16},  {28, 17},  {10, 18},  {11, 19},  {12, 20},
    {13, 21},  {15, 22},  {14, 23},  {21, 24},  {18, 25},  {16, 26},  {20, 27},  {17, 28},  {19, 29},  {35, 30},
    {32, 31},  {30, 32},  {34, 33},  {31, 34},  {33, 35},  {46, 37},  {44, 38},  {48, 39},  {45, 40},  {47, 41},
    {51, 42},  {59, 43},  {61, 44},  {57, 45},  {58, 46},  {60, 47},  {49, 50},
    {36, 36},  {23, 48},  {65, 49},  {22, 51},  {9, 53},   {110, 115}, {112, 116}, {119, 117}, {115, 119},
    {117, 121}, {113, 123}, {114, 124}, {116, 125}, {111, 126},
    {67, 122}, {68, 120}, {69, 99},  {70, 118}, {71, 96},  {72, 97},  {73, 98},  {74, 100}, {75, 101}, {76, 109},
    {95, 103}, {96, 111},
}};

const KeyRow* rowOfCode(std::uint32_t code) {
  for (const KeyRow& row : rows)
    if (row.code == code) return &row;
  return nullptr;
}

}  // namespace

std::optional<std::uint32_t> keysym(std::uint32_t keyCode) {
  if (const KeyRow* row = rowOfCode(keyCode)) return row->keysym;
  return std::nullopt;
}

std::optional<int> qtKey(std::uint32_t keyCode) {
  if (const KeyRow* row = rowOfCode(keyCode)) return row->qtKey;
  return std::nullopt;
}

std::optional<std::uint32_t> keyCode(int key) {
  if (key >= 'a' && key <= 'z') key = key - 'a' + 'A';
  for (const KeyRow& row : rows)
    if (row.qtKey == key) return row.code;
  return std::nullopt;
}

std::uint32_t modifierBits(Qt::KeyboardModifiers modifiers) {
  std::uint32_t bits = 0;
  if (modifiers & Qt::ControlModifier) bits |= commandBit;
  if (modifiers & Qt::AltModifier) bits |= optionBit;
  if (modifiers & Qt::MetaModifier) bits |= controlBit;
  if (modifiers & Qt::ShiftModifier) bits |= shiftBit;
  return bits;
}

Qt::KeyboardModifiers qtModifiers(std::uint32_t bits) {
  Qt::KeyboardModifiers modifiers;
  if (bits & commandBit) modifiers |= Qt::ControlModifier;
  if (bits & optionBit) modifiers |= Qt::AltModifier;
  if (bits & controlBit) modifiers |= Qt::MetaModifier;
  if (bits & shiftBit) modifiers |= Qt::ShiftModifier;
  return modifiers;
}

std::uint16_t x11Modifiers(std::uint32_t bits) {
  // ShiftMask 1, ControlMask 4, Mod1Mask 8, Mod4Mask 64.
  std::uint16_t mask = 0;
  if (bits & shiftBit) mask |= 1;
  if (bits & commandBit) mask |= 4;
  if (bits & optionBit) mask |= 8;
  if (bits & controlBit) mask |= 64;
  return mask;
}

std::uint32_t modifierBitsOfX11(std::uint16_t mask) {
  std::uint32_t bits = 0;
  if (mask & 1) bits |= shiftBit;
  if (mask & 4) bits |= commandBit;
  if (mask & 8) bits |= optionBit;
  if (mask & 64) bits |= controlBit;
  return bits;
}

std::optional<std::uint32_t> keyCodeOfX11(std::uint8_t x11KeyCode) {
  for (const PositionRow& row : positions)
    if (row.x11 == x11KeyCode) return row.code;
  return std::nullopt;
}

}  // namespace pictavo::KeyTable
