#pragma once

#include <Qt>
#include <QString>

#include <optional>
#include <variant>

namespace pictavo {

enum class EditorZoomKey { zoomIn = 0, zoomOut = 1, actualSize = 2, fit = 3 };

// What a key press means to the editor window itself; keys it leaves alone go on to the focused view.
struct EditorKeyCommand {
  struct Save {};
  struct Print {};
  struct InsertImage {
    bool capture = false;  // Shift held: capture an area instead of choosing files
  };
  struct Zoom {
    EditorZoomKey key;
  };
  using Kind = std::variant<Save, Print, InsertImage, Zoom>;

  // `text` is the key's text without modifiers; nothing applies while a sheet is open. Callbacks that are not
  // installed leave their keys to the window, except save and print, which the window always takes.
  static std::optional<Kind> match(const QString& text, Qt::KeyboardModifiers modifiers, bool hasSheet,
                                   bool insertsImages, bool zooms);
  // The unmodified text of a key event's key.
  static QString keyText(int key, const QString& eventText);
};

}  // namespace pictavo
