#pragma once

#include "annotate/annotation_tool.h"

#include <QSize>
#include <QString>

#include <cstdint>
#include <optional>

namespace pictavo {

struct CaptureDocument;

// The texts of the editor's status bar, title and hint, from the editor's state.
namespace EditorStatus {

enum class State { unsaved, saving, saved };

// A save of the current version runs exactly when dirty and the running save writes `changeVersion`.
State state(bool isDirty, std::optional<std::int64_t> savingVersion, std::int64_t changeVersion);
QString text(State state);

// "2880 × 1800 px · 2x".
QString sizeText(QSize outputPixelSize, double pixelScale);
QString countText(std::int64_t annotations);
// The title field's width for a title `textWidth` wide.
int titleWidth(int textWidth);

struct HintInput {
  bool beautifyTab = false;
  bool backgroundEnabled = false;
  QSize outputPixelSize{};
  bool editingText = false;
  bool cropping = false;
  std::optional<AnnotationTool> tool{};
  bool snapsHighlighterToText = false;
};
QString hint(const HintInput& input);

// Shortcut texts as Linux users read them.
QString keyText(std::uint32_t keyCode, std::uint32_t modifiers);
QString shortcutHint();

}  // namespace EditorStatus
}  // namespace pictavo
