#include "library/library_item_keys.h"

#include <QKeyEvent>

namespace pictavo {

bool LibraryItemKeys::answerItemKey(const QKeyEvent& event) const {
  const auto modifiers = event.modifiers() & ~Qt::KeypadModifier;
  switch (event.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      if (onOpen) onOpen();
      return true;
    case Qt::Key_Space:
      if (modifiers != Qt::NoModifier) return false;
      if (onQuickLook) onQuickLook();
      return true;
    case Qt::Key_Delete:
    case Qt::Key_Backspace:
      if (onDelete) onDelete();
      return true;
    case Qt::Key_Escape: return onEscape && onEscape();
    default: return false;
  }
}

}  // namespace pictavo
