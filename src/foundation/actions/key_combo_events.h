#pragma once

#include "foundation/actions/key_combo.h"

#include <QKeySequence>
#include <Qt>

#include <optional>

class QKeyEvent;

namespace pictavo {

// Stored combinations from the desktop's key events and back, through the platform's one key table.

// A key that only changes others (Shift, Ctrl, Alt, Super, AltGr, the locks): pressed on its own it starts a
// combination and is no key of its own.
bool isModifierKey(int qtKey);
// The shortcut recorder's combination of a key press: none unless Ctrl, Alt or Super is held or the key is a
// function key, and none for a key without a name. Shift is kept.
std::optional<KeyCombo> keyComboOfEvent(const QKeyEvent& event);
// A stored key code with the bits of Qt modifiers; other modifiers are dropped.
KeyCombo keyComboWithFlags(std::uint32_t keyCode, Qt::KeyboardModifiers flags);
// The Qt modifiers of a combination's bits.
Qt::KeyboardModifiers eventFlags(const KeyCombo& combo);
// What a menu item shows and answers to; empty for a key without a Qt key.
QKeySequence keyEquivalent(const KeyCombo& combo);

}  // namespace pictavo
