#include "foundation/actions/key_combo_events.h"

#include "platform/x11/key_table.h"

#include <QKeyEvent>

namespace pictavo {

bool isModifierKey(int qtKey) {
  switch (qtKey) {
    case Qt::Key_Shift: case Qt::Key_Control: case Qt::Key_Alt: case Qt::Key_Meta: case Qt::Key_AltGr:
    case Qt::Key_Super_L: case Qt::Key_Super_R: case Qt::Key_Hyper_L: case Qt::Key_Hyper_R:
    case Qt::Key_CapsLock: case Qt::Key_NumLock:
      return true;
    default:
      return false;
  }
}

std::optional<KeyCombo> keyComboOfEvent(const QKeyEvent& event) {
  const std::optional<std::uint32_t> code = KeyTable::keyCode(event.key());
  if (!code || !KeyCombo::keyName(*code)) return std::nullopt;
  const KeyCombo combo = keyComboWithFlags(*code, event.modifiers());
  const bool holdsModifier = (combo.modifiers & (KeyCombo::command | KeyCombo::option | KeyCombo::control)) != 0;
  if (!holdsModifier && !KeyCombo::isFunctionKey(*code)) return std::nullopt;
  return combo;
}

KeyCombo keyComboWithFlags(std::uint32_t keyCode, Qt::KeyboardModifiers flags) {
  return {keyCode, KeyTable::modifierBits(flags)};
}

Qt::KeyboardModifiers eventFlags(const KeyCombo& combo) { return KeyTable::qtModifiers(combo.modifiers); }

QKeySequence keyEquivalent(const KeyCombo& combo) {
  const std::optional<int> key = KeyTable::qtKey(combo.keyCode);
  if (!key) return {};
  return QKeySequence(QKeyCombination(eventFlags(combo), static_cast<Qt::Key>(*key)));
}

}  // namespace pictavo
