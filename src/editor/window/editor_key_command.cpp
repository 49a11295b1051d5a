#include "editor/window/editor_key_command.h"

namespace pictavo {

std::optional<EditorKeyCommand::Kind> EditorKeyCommand::match(const QString& text, Qt::KeyboardModifiers modifiers,
                                                               bool hasSheet, bool insertsImages, bool zooms) {
  if (hasSheet || text.isEmpty()) return std::nullopt;
  const bool command = modifiers.testFlag(Qt::ControlModifier) && !modifiers.testFlag(Qt::MetaModifier) &&
                       !modifiers.testFlag(Qt::AltModifier);
  if (!command) return std::nullopt;
  const bool shift = modifiers.testFlag(Qt::ShiftModifier);
  const QString lower = text.toLower();
  if (lower == QLatin1String("i") && insertsImages) return InsertImage{shift};
  if (!shift && lower == QLatin1String("s")) return Save{};
  if (!shift && lower == QLatin1String("p")) return Print{};
  if (!zooms) return std::nullopt;
  if (text == QLatin1String("=") || text == QLatin1String("+")) return Zoom{EditorZoomKey::zoomIn};
  if (text == QLatin1String("-")) return Zoom{EditorZoomKey::zoomOut};
  if (text == QLatin1String("0")) return Zoom{EditorZoomKey::actualSize};
  if (text == QLatin1String("9")) return Zoom{EditorZoomKey::fit};
  return std::nullopt;
}

QString EditorKeyCommand::keyText(int key, const QString& eventText) {
  // With Ctrl held the event's text is a control character; the key code carries the character instead.
  if (key >= Qt::Key_Space && key <= Qt::Key_AsciiTilde) return QString(QChar(key)).toLower();
  return eventText;
}

}  // namespace pictavo
