// Annotating by pointer on ScreenshotCanvasModel: selecting, moving and duplicating annotations, step
// markers, and drawing every other tool's shape.
#include "annotate/smart_highlighter.h"
#include "capture/session/model/screenshot_canvas_model.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace pictavo {

namespace {

constexpr double lineKeepLength = 5;
constexpr double boxKeepSize = 2;
constexpr double angleStep = std::numbers::pi / 4;

QPointF shiftConstrained(const AnnotationItem& item, QPointF q) {
  const QPointF v = q - item.startPoint;
  if (item.hasBoxHandles()) {
    const double side = std::max(std::abs(v.x()), std::abs(v.y()));
    return item.startPoint + QPointF(std::copysign(side, v.x()), std::copysign(side, v.y()));
  }
  const double angle = std::round(std::atan2(v.y(), v.x()) / angleStep) * angleStep;
  const double length = std::hypot(v.x(), v.y());
  return item.startPoint + QPointF(length * std::cos(angle), length * std::sin(angle));
}

bool keepsShape(const AnnotationItem& item) {
  switch (item.tool) {
    case AnnotationTool::arrow:
    case AnnotationTool::line:
      return std::hypot(item.endPoint.x() - item.startPoint.x(), item.endPoint.y() - item.startPoint.y()) >
             lineKeepLength;
    case AnnotationTool::text:
    case AnnotationTool::step:
      return false;
    default:
      break;
  }
  if (item.usesPoints()) return item.points.size() > 1;
  const QRectF rect = item.rect();
  return rect.width() > boxKeepSize || rect.height() > boxKeepSize;
}

}  // namespace

std::optional<std::size_t> ScreenshotCanvasModel::annotationIndex(QPointF point) const {
  return annotationIndex(point, std::nullopt);
}

std::optional<std::size_t> ScreenshotCanvasModel::annotationIndex(QPointF point,
                                                                  std::optional<AnnotationTool> tool) const {
  // Step markers win over anything drawn above them.
  if (!tool || tool == AnnotationTool::step) {
    for (std::size_t i = annotations_.count(); i-- > 0;) {
      const AnnotationItem& item = annotations_.at(i);
      if (item.tool == AnnotationTool::step && item.contains(point)) return i;
    }
  }
  for (std::size_t i = annotations_.count(); i-- > 0;) {
    const AnnotationItem& item = annotations_.at(i);
    if ((!tool || item.tool == *tool) && item.contains(point)) return i;
  }
  return std::nullopt;
}

void ScreenshotCanvasModel::syncToolbarToSelection() {
  if (!chrome_.toolbar) return;
  if (const auto tool = chrome_.toolbar->selectedTool()) {
    chrome_.toolbar->setStyleTool(tool, std::nullopt);
  } else if (const auto index = selectedIndex()) {
    const AnnotationItem& item = annotations_.at(*index);
    ToolbarStyle values = chrome_.toolbar->style();
    values.color = item.color.toQColor();
    values.size = item.size;
    values.fill = item.fill;
    values.arrowStyle = item.arrowStyle;
    values.textStyle = item.textStyle;
    values.stepStyle = item.stepStyle;
    values.mosaicShape = item.mosaicShape;
    values.spotlightShape = item.spotlightShape;
    if (item.tool == AnnotationTool::mosaic || item.tool == AnnotationTool::blur) values.strength = item.strength;
    chrome_.toolbar->setStyleTool(item.tool, values);
  } else {
    chrome_.toolbar->setStyleTool(std::nullopt, std::nullopt);
  }
  if (chrome_.refresh) chrome_.refresh->updateChrome(true);
}

void ScreenshotCanvasModel::pressOnAnnotations(QPointF p, std::uint64_t flags, int clickCount) {
  const auto hit = mode_ == CaptureMode::scrolling ? std::nullopt : annotationIndex(p);
  if (!hit) {
    if (annotations_.empty()) {
      dragMode_ = CanvasDrag::MovingSelection{selectionRect_, p};
      if (chrome_.refresh) chrome_.refresh->updateChrome(false);
    } else {
      selectedAnnotationID_.reset();
      syncToolbarToSelection();
    }
    return;
  }
  const AnnotationItem source = annotations_.at(*hit);
  selectedAnnotationID_ = source.id;
  syncToolbarToSelection();
  if (clickCount == 2 && source.tool == AnnotationTool::text) {
    beginTextEditing(*hit, false, std::nullopt, false, p);
    return;
  }
  OverlayAnnotations::Snapshot snapshot = annotations_.snapshot();
  QUuid moving = source.id;
  if (flags & CanvasModifier::option) {
    AnnotationItem copy = source;
    copy.id = QUuid::createUuid();
    moving = copy.id;
    annotations_.insert(*hit + 1, copy);
    duplicate_ = Duplicate{copy, source.id};
    selectedAnnotationID_ = copy.id;
  }
  std::vector<AnnotationItem> before;
  for (const auto& item : snapshot) before.push_back(*item);
  dragMode_ = CanvasDrag::MovingAnnotation{moving, p, std::move(before), false};
}

void ScreenshotCanvasModel::pressWithTool(AnnotationTool tool, QPointF p) {
  selectedAnnotationID_.reset();
  const ToolbarStyle style = chrome_.toolbar->style();
  const RgbaColor color = RgbaColor::fromQColor(style.color);
  if (tool == AnnotationTool::step) {
    std::int64_t largest = 0;
    for (std::size_t i = 0; i < annotations_.count(); ++i) {
      const AnnotationItem& item = annotations_.at(i);
      if (item.tool == AnnotationTool::step && item.stepStyle == style.stepStyle) {
        largest = std::max(largest, item.stepNumber);
      }
    }
    AnnotationItem::Options options;
    options.stepNumber = largest + 1;
    options.stepStyle = style.stepStyle;
    keepShape(AnnotationItem(AnnotationTool::step, color, style.size, p, QPointF(0, 0), options));
    return;
  }
  if (tool == AnnotationTool::text) {
    if (const auto hit = annotationIndex(p, AnnotationTool::text)) {
      beginTextEditing(*hit, false, std::nullopt, false, p);
    } else {
      dragMode_ = CanvasDrag::CreatingText{p, std::nullopt};
    }
    return;
  }
  AnnotationItem::Options options;
  options.points = {p};
  if (AnnotationTools::supportsFill(tool)) options.fill = style.fill;
  if (tool == AnnotationTool::arrow) options.arrowStyle = style.arrowStyle;
  if (tool == AnnotationTool::mosaic) options.mosaicShape = style.mosaicShape;
  if (tool == AnnotationTool::spotlight) options.spotlightShape = style.spotlightShape;
  AnnotationItem item(tool, color, style.size, p, p, options);
  if (tool == AnnotationTool::mosaic || tool == AnnotationTool::blur) item.strength = style.strength;
  currentAnnotation_ = std::move(item);
  dragMode_ = CanvasDrag::DrawingAnnotation{};
}

void ScreenshotCanvasModel::keepShape(AnnotationItem item) {
  annotations_.pushUndo();
  selectedAnnotationID_ = item.id;
  annotations_.append(item);
  annotationsChanged();
  if (onShapeFinished_) onShapeFinished_(item);
}

void ScreenshotCanvasModel::dragAnnotation(const CanvasDrag::MovingAnnotation& drag, QPointF p, std::uint64_t flags) {
  std::optional<AnnotationItem> base;
  for (const auto& item : drag.snapshot) {
    if (item.id == drag.id) base = item;
  }
  if (!base && duplicate_ && duplicate_->copy.id == drag.id) base = duplicate_->copy;
  const auto index = annotations_.indexOf(drag.id);
  if (!base || !index) return;
  QPointF d = p - drag.origin;
  if (flags & CanvasModifier::shift) {
    if (std::abs(d.x()) > std::abs(d.y())) {
      d.setY(0);
    } else {
      d.setX(0);
    }
  }
  const AnnotationItem before = annotations_.at(*index);
  annotations_.replace(*index, base->offset(d));
  CanvasDrag::MovingAnnotation moved = drag;
  moved.moved = true;
  dragMode_ = std::move(moved);
  redrawChange(before, annotations_.at(*index));
}

std::optional<ScreenshotCanvasModel::DragCursor> ScreenshotCanvasModel::dragCursor() const {
  if (std::holds_alternative<CanvasDrag::MovingSelection>(dragMode_)) return DragCursor::closedHand;
  if (std::holds_alternative<CanvasDrag::MovingAnnotation>(dragMode_))
    return duplicate_ ? DragCursor::dragCopy : DragCursor::closedHand;
  return std::nullopt;
}

// Only what a shape covered and covers now: repainting the whole frozen screen per move is what makes a drag lag.
QRectF ScreenshotCanvasModel::redrawnArea(const AnnotationItem& item) const {
  if (item.tool == AnnotationTool::spotlight) return selectionRect_.adjusted(-4, -4, 4, 4);
  return item.bounds().adjusted(-32, -32, 32, 32);
}

void ScreenshotCanvasModel::redrawChange(const AnnotationItem& before, const AnnotationItem& after) {
  if (chrome_.refresh) chrome_.refresh->redraw(redrawnArea(before).united(redrawnArea(after)));
}

void ScreenshotCanvasModel::drawAnnotation(QPointF clamped, std::uint64_t flags) {
  if (!currentAnnotation_) return;
  const QRectF& area = selectionRect_;
  QPointF q(std::clamp(clamped.x(), area.x(), area.x() + area.width()),
            std::clamp(clamped.y(), area.y(), area.y() + area.height()));
  if (flags & CanvasModifier::shift) q = shiftConstrained(*currentAnnotation_, q);
  const AnnotationItem before = *currentAnnotation_;
  if (currentAnnotation_->usesPoints()) {
    currentAnnotation_->points.push_back(q);
  } else {
    currentAnnotation_->endPoint = q;
  }
  const auto& points = currentAnnotation_->points;
  if (!currentAnnotation_->usesPoints() || points.size() < 3) return redrawChange(before, *currentAnnotation_);
  // A stroke grows at its end: the last three points cover the new segment and its round joins.
  QRectF tail;
  for (auto p = points.end() - 3; p != points.end(); ++p) tail = tail.united(QRectF(*p, QSizeF(1, 1)));
  if (chrome_.refresh) chrome_.refresh->redraw(tail.adjusted(-40, -40, 40, 40));
}

void ScreenshotCanvasModel::releaseMovingAnnotation(CanvasDrag::MovingAnnotation drag) {
  dragMode_ = CanvasDrag::None{};
  if (drag.moved) {
    OverlayAnnotations::Snapshot before;
    for (const auto& item : drag.snapshot) {
      const auto index = annotations_.indexOf(item.id);
      // Items the drag left alone are shared with the current list.
      if (index && annotations_.at(*index) == item) {
        before.push_back(annotations_.snapshot()[*index]);
      } else {
        before.push_back(std::make_shared<const AnnotationItem>(item));
      }
    }
    annotations_.recordStep(std::move(before));
    annotationsChanged();
  } else if (duplicate_) {
    annotations_.setValues(drag.snapshot);
    selectedAnnotationID_ = duplicate_->source;
  }
  duplicate_.reset();
  if (chrome_.refresh) chrome_.refresh->updateChrome(true);
}

void ScreenshotCanvasModel::releaseDrawing(std::uint64_t flags) {
  dragMode_ = CanvasDrag::None{};
  std::optional<AnnotationItem> item = std::exchange(currentAnnotation_, std::nullopt);
  if (item && keepsShape(*item)) {
    const bool snaps = item->tool == AnnotationTool::highlighter && chrome_.toolbar &&
                       chrome_.toolbar->style().snapsToText && !(flags & CanvasModifier::command) &&
                       !screenImage_.isNull();
    annotations_.pushUndo();
    selectedAnnotationID_ = item->id;
    annotations_.append(*item);
    annotationsChanged();
    if (snaps) {
      ++snappingCount_;
      const AnnotationItem source = *item;
      SmartHighlighter::snap(source, screenImage_, size_,
                             [this, alive = std::weak_ptr<int>(lifetime_), source](std::optional<AnnotationItem> snapped) {
                               if (!alive.expired()) finishHighlighterSnap(std::move(snapped), source);
                             });
    }
    if (onShapeFinished_) onShapeFinished_(*item);
  }
  if (chrome_.refresh) chrome_.refresh->updateChrome(true);
}

void ScreenshotCanvasModel::finishHighlighterSnap(std::optional<AnnotationItem> snapped, const AnnotationItem& source) {
  --snappingCount_;
  const auto index = annotations_.indexOf(source.id);
  if (!snapped || !index) return;
  // A stroke moved or resized meanwhile keeps the user's change.
  const AnnotationItem& now = annotations_.at(*index);
  if (now.points != source.points || now.size != source.size) return;
  annotations_.replace(*index, std::move(*snapped));
  if (chrome_.refresh) chrome_.refresh->redraw();
}

}  // namespace pictavo
