// Changes that reach the annotations after a gesture ended: a snapped highlighter and a spoken label.
#include "annotate/smart_highlighter.h"
#include "editor/canvas/project_canvas_view.h"

namespace pictavo {

void ProjectCanvasView::snapHighlighter(const AnnotationItem& stroke) {
  const auto image = currentBaseImage();
  if (!image) return;
  const int revision = baseRevision_;
  snappingCount_ += 1;
  std::weak_ptr<bool> alive = alive_;
  SmartHighlighter::snap(stroke, *image, document_.logicalSize,
                         [this, alive, revision, stroke](std::optional<AnnotationItem> result) {
                           if (!alive.lock()) return;
                           finishHighlighterSnap(std::move(result), revision, stroke);
                         });
}

void ProjectCanvasView::finishHighlighterSnap(std::optional<AnnotationItem> result, int revision,
                                              const AnnotationItem& stroke) {
  snappingCount_ -= 1;
  if (!result || baseRevision_ != revision) return;
  const auto index = indexOf(stroke.id);
  if (!index) return;
  AnnotationItem& now = document_.annotations[*index];
  // A stroke moved, edited or restyled since keeps its form.
  if (now.points != stroke.points || now.size != stroke.size) return;
  now = *result;
  relayout(std::vector{stroke, *result});
  if (onChange) onChange();
}

void ProjectCanvasView::addSpokenLabel(const AnnotationItem& label, const QString& actionName) {
  EditState before = editingBefore_ ? *editingBefore_ : snapshot();
  if (editingBefore_) editingBefore_->annotations.push_back(label);
  document_.annotations.push_back(label);
  recordEdit(before, actionName, std::vector{label});
}

bool ProjectCanvasView::waitForLabels(const std::function<void()>& then) {
  return spokenLabels_ && spokenLabels_->waitForLabels(then);
}

}  // namespace pictavo
