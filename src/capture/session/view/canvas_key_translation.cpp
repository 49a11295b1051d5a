#include "capture/session/view/canvas_key_translation.h"

#include <QKeyEvent>

namespace pictavo {

namespace {

// X key code of the right Shift key (evdev); the left one is 50.
constexpr std::uint32_t rightShiftKeyCode = 62;

CanvasKey canvasKey(const QKeyEvent& event) {
  switch (event.key()) {
    case Qt::Key_Return: return CanvasKey::returnKey;
    case Qt::Key_Enter: return CanvasKey::enter;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return CanvasKey::tab;
    case Qt::Key_Space: return CanvasKey::space;
    case Qt::Key_Backspace: return CanvasKey::delete_;
    case Qt::Key_Delete: return CanvasKey::forwardDelete;
    case Qt::Key_Escape: return CanvasKey::escape;
    case Qt::Key_Left: return CanvasKey::left;
    case Qt::Key_Right: return CanvasKey::right;
    case Qt::Key_Down: return CanvasKey::down;
    case Qt::Key_Up: return CanvasKey::up;
    case Qt::Key_Shift:
      return event.nativeScanCode() == rightShiftKeyCode ? CanvasKey::rightShift : CanvasKey::leftShift;
    default: return CanvasKey::other;
  }
}

}  // namespace

std::uint64_t canvasModifiers(Qt::KeyboardModifiers modifiers) {
  std::uint64_t flags = 0;
  if (modifiers & Qt::ShiftModifier) flags |= CanvasModifier::shift;
  if (modifiers & Qt::ControlModifier) flags |= CanvasModifier::command;
  if (modifiers & Qt::AltModifier) flags |= CanvasModifier::option;
  if (modifiers & Qt::MetaModifier) flags |= CanvasModifier::control;
  return flags;
}

KeyEvent canvasKeyEvent(const QKeyEvent& event) {
  KeyEvent result;
  result.key = canvasKey(event);
  result.nativeKeyCode = event.nativeScanCode();
  result.modifierFlags = canvasModifiers(event.modifiers());
  const int key = event.key();
  // With Ctrl held Qt's text is a control character; the key code still names the printable key.
  if (key >= 0x21 && key <= 0x7e) {
    result.characters = QString(QChar(key)).toLower();
  } else if (result.key == CanvasKey::space) {
    result.characters = QStringLiteral(" ");
  } else {
    result.characters = event.text();
  }
  return result;
}

}  // namespace pictavo
