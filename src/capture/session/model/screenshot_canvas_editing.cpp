// Annotation editing on ScreenshotCanvasModel: undo, redo, delete, nudge, duplicate and the style setters.
#include "capture/session/model/screenshot_canvas_model.h"

#include "foundation/l10n/l10n.h"

#include <algorithm>

namespace pictavo {

namespace {
constexpr double duplicateOffset = 16;
}

void ScreenshotCanvasModel::annotationsChanged() const {
  if (chrome_.toolbar) chrome_.toolbar->setUndoState(annotations_.canUndo(), annotations_.canRedo());
  if (chrome_.refresh) chrome_.refresh->redraw();
}

std::optional<std::size_t> ScreenshotCanvasModel::selectedIndex() const {
  return selectedAnnotationID_ ? annotations_.indexOf(*selectedAnnotationID_) : std::nullopt;
}

void ScreenshotCanvasModel::undo() {
  if (!isDragNone()) return;
  commitTextEditing();
  if (!annotations_.undo()) return;
  if (!selectedIndex()) selectedAnnotationID_.reset();
  annotationsChanged();
}

void ScreenshotCanvasModel::redo() {
  if (!isDragNone()) return;
  commitTextEditing();
  if (!annotations_.redo()) return;
  annotationsChanged();
}

void ScreenshotCanvasModel::deleteSelectedAnnotation() {
  const auto index = selectedIndex();
  if (!isDragNone() || !index) return;
  annotations_.pushUndo();
  annotations_.remove(*index);
  selectedAnnotationID_.reset();
  annotationsChanged();
}

void ScreenshotCanvasModel::nudge(double dx, double dy) {
  if (const auto index = selectedIndex(); index && !selectedTool()) {
    annotations_.pushUndo();
    annotations_.replace(*index, annotations_.at(*index).offset(QPointF(dx, dy)));
    annotationsChanged();
    return;
  }
  if (!isSelectionLocked_ || !annotations_.empty()) return;
  const QRectF old = selectionRect_;
  selectionRect_.moveTo(std::max(0.0, std::min(size_.width() - old.width(), old.x() + dx)),
                        std::max(0.0, std::min(size_.height() - old.height(), old.y() + dy)));
  if (selectionRect_ != old) selectedWindow_.reset();
  if (chrome_.refresh) chrome_.refresh->updateChrome(false);
}

void ScreenshotCanvasModel::duplicateSelectedAnnotation() {
  const auto index = selectedIndex();
  if (!isDragNone() || !index) {
    if (chrome_.refresh) chrome_.refresh->beep();
    return;
  }
  const AnnotationItem& source = annotations_.at(*index);
  AnnotationItem copy = source.offset(QPointF(duplicateOffset, -duplicateOffset));
  if (!selectionRect_.contains(copy.bounds())) copy = source.offset(QPointF(-duplicateOffset, duplicateOffset));
  copy.id = QUuid::createUuid();
  const QUuid id = copy.id;
  annotations_.pushUndo();
  annotations_.insert(*index + 1, std::move(copy));
  selectedAnnotationID_ = id;
  annotationsChanged();
  if (chrome_.refresh) chrome_.refresh->announce(L10n::localized(QStringLiteral("Duplicate")));
}

template <typename Change>
void ScreenshotCanvasModel::applyStyle(Change change) {
  const auto index = selectedIndex();
  if (selectedTool() || !index) return;
  AnnotationItem changed = annotations_.at(*index);
  change(changed);
  if (changed == annotations_.at(*index)) return;
  annotations_.pushUndo();
  annotations_.replace(*index, std::move(changed));
  annotationsChanged();
}

void ScreenshotCanvasModel::applySize(StrokeSize size) {
  applyStyle([size](AnnotationItem& item) {
    if (item.size != size) item.highlightHeight.reset();
    item.size = size;
  });
}

void ScreenshotCanvasModel::applyFill(FillStyle fill) {
  applyStyle([fill](AnnotationItem& item) {
    if (AnnotationTools::supportsFill(item.tool)) item.fill = fill;
  });
}

void ScreenshotCanvasModel::applyArrowStyle(ArrowStyle style) {
  applyStyle([style](AnnotationItem& item) {
    if (item.tool == AnnotationTool::arrow) item.arrowStyle = style;
  });
}

void ScreenshotCanvasModel::applyTextStyle(TextStyle style) {
  applyStyle([style](AnnotationItem& item) {
    if (item.tool == AnnotationTool::text) item.textStyle = style;
  });
}

void ScreenshotCanvasModel::applyStepStyle(StepStyle style) {
  applyStyle([style](AnnotationItem& item) {
    if (item.tool == AnnotationTool::step) item.stepStyle = style;
  });
}

void ScreenshotCanvasModel::applySpotlightShape(SpotlightShape shape) {
  applyStyle([shape](AnnotationItem& item) {
    if (item.tool == AnnotationTool::spotlight) item.spotlightShape = shape;
  });
}

void ScreenshotCanvasModel::applyStrength(RedactionStrength strength) {
  applyStyle([strength](AnnotationItem& item) {
    if (item.tool == AnnotationTool::mosaic || item.tool == AnnotationTool::blur) item.strength = strength;
  });
}

void ScreenshotCanvasModel::applyColor(RgbaColor color) {
  applyStyle([color](AnnotationItem& item) {
    if (AnnotationTools::usesColor(item.tool)) item.color = color;
  });
}

}  // namespace pictavo
