#include "capture/session/model/canvas_hints.h"

#include "foundation/l10n/l10n.h"

namespace pictavo {

namespace {

CanvasHintItem hintText(const char* text) {
  return {CanvasHintItem::Kind::text, {}, L10n::localized(QString::fromUtf8(text))};
}

// Key names are shown as written; only "Space" is a word to translate.
CanvasHintItem hintKey(const char* key, const char* label) {
  const QString glyph = QString::fromUtf8(key);
  return {CanvasHintItem::Kind::key, glyph == QLatin1StringView("Space") ? L10n::localized(glyph) : glyph,
          L10n::localized(QString::fromUtf8(label))};
}

CanvasHintItem hintSeparator() { return {CanvasHintItem::Kind::separator, {}, {}}; }

}  // namespace

QList<CanvasHintItem> canvasHints(const CanvasHintState& state) {
  const CanvasHintItem exit = hintKey("ESC", "Exit");
  const CanvasHintItem switchMode = hintKey("Tab", "Switch mode");
  const CanvasHintItem moveSelection = hintKey("Space", "Move selection");
  if (state.editingText) return {hintKey("↩", "New line"), hintKey("ESC", "Finish text")};
  if (state.insertsImage) {
    return {hintText("Select an area to insert into the editor"), hintKey("Enter", "Insert Screenshot"),
            hintKey("ESC", "Cancel")};
  }
  if (state.isSelectionLocked && state.mode == CaptureMode::scrolling) {
    return {hintKey("Enter", "Start scrolling capture"), exit};
  }
  if (state.isSelectionLocked) {
    QList<CanvasHintItem> items{hintKey("Enter", "Done and copy")};
    if (state.autoBeautifies) items << hintKey("Shift+Enter", "Done without Beautify");
    items << hintKey("Ctrl+S", "Save") << hintKey("Ctrl+Z", "Undo") << hintKey("Shift+Ctrl+Z", "Redo")
          << hintKey("Backspace", "Delete selected annotation")
          << (state.highlighterSnapsToText ? hintText("Drag along a line of text to mark it · Hold Ctrl to draw freely")
                                           : hintText("Double-click the selection to finish"));
    return items;
  }
  switch (state.mode) {
    case CaptureMode::window:
      return {hintText("Click a window to capture it"), switchMode, exit};
    case CaptureMode::fullscreen:
      return {hintText("Click to capture the whole screen"), switchMode, exit};
    case CaptureMode::scrolling:
      return {hintText("Select the area that scrolls"), moveSelection, switchMode, exit};
    case CaptureMode::text:
      return {hintText(state.copyTextAtOnce ? "Select the text to copy" : "Select the text to recognize"),
              moveSelection, switchMode, exit};
    case CaptureMode::colorPicker:
      return {hintText("Click to copy the color"), hintKey("C", "Copy color"), hintKey("Shift", "Switch format"), exit};
    case CaptureMode::area:
      break;
  }
  if (state.captureOnRelease) {
    QList<CanvasHintItem> items{hintText("Drag to capture an area"), hintKey("Alt", "Hold to annotate first"),
                                moveSelection, hintKey("Shift", "Square"), switchMode, exit};
    if (state.picksWindows) items = QList<CanvasHintItem>{hintText("Click to capture a window"), hintSeparator()} + items;
    return items;
  }
  QList<CanvasHintItem> items{hintText("Drag to select an area"), moveSelection, hintKey("Shift", "Square"), switchMode,
                              exit};
  if (state.picksWindows) items = QList<CanvasHintItem>{hintText("Click to select a window"), hintSeparator()} + items;
  return items;
}

}  // namespace pictavo
