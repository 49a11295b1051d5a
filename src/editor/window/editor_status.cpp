#include "editor/window/editor_status.h"

#include "foundation/actions/key_combo.h"
#include "foundation/format/format.h"
#include "editor/window/editor_text.h"
#include "foundation/l10n/l10n.h"

#include <algorithm>
#include <cmath>

namespace pictavo::EditorStatus {
State state(bool isDirty, std::optional<std::int64_t> savingVersion, std::int64_t changeVersion) {
  if (!isDirty) return State::saved;
  return savingVersion == changeVersion ? State::saving : State::unsaved;
}

QString text(State state) {
  switch (state) {
    case State::unsaved: return editorText("Unsaved changes");
    case State::saving: return editorText("Saving…");
    case State::saved: return editorText("Saved");
  }
  return {};
}

QString sizeText(QSize outputPixelSize, double pixelScale) {
  // One decimal, halves away from zero; "%g" drops a trailing ".0".
  const double scale = std::round(pixelScale * 10) / 10;
  return Format::pixelSize(outputPixelSize.width(), outputPixelSize.height()) + QStringLiteral(" px · ") +
         QString::number(scale, 'g', 6) + QStringLiteral("x");
}

QString countText(std::int64_t annotations) {
  if (annotations == 1) return editorText("1 annotation");
  return L10n::localized(QStringLiteral("%d annotations"), {static_cast<int>(annotations)});
}

int titleWidth(int textWidth) { return std::clamp(textWidth + 12, 80, 240); }

QString hint(const HintInput& input) {
  if (input.beautifyTab && input.backgroundEnabled) {
    return L10n::localized(QStringLiteral("Export size %@ px · original unchanged"),
                           {Format::pixelSize(input.outputPixelSize.width(), input.outputPixelSize.height())});
  }
  if (input.editingText) return editorText("Editing text · Enter for a new line · Esc to finish");
  if (input.cropping) return editorText("Drag to crop · Ctrl skips the guides · Enter to apply · Backspace to reset");
  if (!input.tool) return editorText("Click to select · Drag to move · Double-click text to edit");
  switch (*input.tool) {
    case AnnotationTool::text: return editorText("Click to add text");
    case AnnotationTool::step: return editorText("Click to add the next step number");
    case AnnotationTool::highlighter:
      if (input.snapsHighlighterToText) return editorText("Drag along a line of text to mark it · Hold Ctrl to draw freely");
      break;
    default: break;
  }
  return editorText("Drag to draw · Shift keeps straight lines and squares");
}

QString keyText(std::uint32_t keyCode, std::uint32_t modifiers) { return KeyCombo{keyCode, modifiers}.displayString(); }

QString shortcutHint() {
  return L10n::localized(QStringLiteral("1–7 Color · [ ] Size · %@ Duplicate · Backspace Delete Selection"),
                         {keyText(2, KeyCombo::command)});
}

}  // namespace pictavo::EditorStatus
