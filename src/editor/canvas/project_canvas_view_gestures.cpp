// Pointer gestures: drawing new annotations, step markers, text boxes, and moving and reshaping annotations.
#include "annotate/image_layer.h"
#include "capture/store/capture_work.h"
#include "editor/canvas/project_canvas_view.h"
#include "foundation/format/rounding.h"
#include "foundation/l10n/l10n.h"

#include <QApplication>

#include <cmath>
#include <limits>
#include <numbers>

namespace pictavo {

namespace {

QPointF clampedTo(const QRectF& rect, QPointF point) {
  return QPointF(std::clamp(point.x(), rect.left(), std::max(rect.left(), rect.right())),
                 std::clamp(point.y(), rect.top(), std::max(rect.top(), rect.bottom())));
}

QPointF constrainedEnd(const AnnotationItem& item, QPointF point) {
  const QPointF d = point - item.startPoint;
  if (item.tool == AnnotationTool::arrow || item.tool == AnnotationTool::line) {
    const double step = std::numbers::pi / 4;
    const double angle = roundAway(std::atan2(d.y(), d.x()) / step) * step;
    const double length = std::hypot(d.x(), d.y());
    return item.startPoint + QPointF(std::cos(angle) * length, std::sin(angle) * length);
  }
  const double side = std::max(std::abs(d.x()), std::abs(d.y()));
  return item.startPoint + QPointF(d.x() < 0 ? -side : side, d.y() < 0 ? -side : side);
}

bool commits(const AnnotationItem& item) {
  if (item.usesPoints()) return item.points.size() >= 2;
  if (item.tool == AnnotationTool::arrow || item.tool == AnnotationTool::line)
    return std::hypot(item.endPoint.x() - item.startPoint.x(), item.endPoint.y() - item.startPoint.y()) > 5;
  const QRectF rect = item.rect();
  return rect.width() > 2 && rect.height() > 2;
}

}  // namespace

QRectF ProjectCanvasView::drawingBounds() const {
  return isCropping_ ? QRectF(QPointF(0, 0), document_.logicalSize) : document_.contentRect();
}

QPointF ProjectCanvasView::clampedToDrawing(QPointF point) const { return clampedTo(drawingBounds(), point); }

void ProjectCanvasView::pointerDown(const PointerEvent& event) {
  if (textEditor_) {
    finishTextEditing();
    setFocus();
    return;
  }
  setFocus();
  const QPointF p = viewToImage(event.location);
  if (isCropping_) {
    cropDown(p, event.modifiers.testFlag(Qt::ControlModifier));
    return;
  }
  if (!tool_) {
    selectionDown(event, p);
    return;
  }
  if (!document_.contentRect().contains(p)) return;
  switch (*tool_) {
    case AnnotationTool::step:
      commitStep(p);
      return;
    case AnnotationTool::text:
      for (auto it = document_.annotations.rbegin(); it != document_.annotations.rend(); ++it)
        if (it->tool == AnnotationTool::text && it->bounds().contains(p)) {
          beginEditing(*it);
          return;
        }
      drag_ = Drag::TextBox{p, std::nullopt};
      return;
    default:
      beginDrawing(p);
  }
}

void ProjectCanvasView::commitStep(QPointF point) {
  std::int64_t highest = 0;
  for (const AnnotationItem& item : document_.annotations)
    if (item.tool == AnnotationTool::step && item.stepStyle == stepStyle_) highest = std::max(highest, item.stepNumber);
  // One more than the largest number cannot be formed: refuse rather than wrap.
  if (highest == std::numeric_limits<std::int64_t>::max()) {
    playBeep();
    return;
  }
  AnnotationItem::Options options;
  options.stepNumber = highest + 1;
  options.fill = FillStyle::none;
  options.mosaicShape = MosaicShape::brush;
  options.stepStyle = stepStyle_;
  options.textStyle = TextStyle::plain;
  AnnotationItem marker(AnnotationTool::step, RgbaColor::fromQColor(color_), strokeSize_, point, QPointF(0, 0),
                        options);
  const EditState before = snapshot();
  document_.annotations.push_back(marker);
  recordEdit(before, title(AnnotationTool::step), std::vector{marker});
  if (onShapeFinished) onShapeFinished(marker);
}

void ProjectCanvasView::beginDrawing(QPointF point) {
  const AnnotationTool tool = *tool_;
  AnnotationItem::Options options;
  options.points = {point};
  options.fill = AnnotationTools::supportsFill(tool) ? fill_ : FillStyle::none;
  options.arrowStyle = tool == AnnotationTool::arrow ? arrowStyle_ : ArrowStyle::tapered;
  options.mosaicShape = tool == AnnotationTool::mosaic ? mosaicShape_ : MosaicShape::brush;
  options.spotlightShape = tool == AnnotationTool::spotlight ? spotlightShape_ : SpotlightShape::rectangle;
  options.textStyle = TextStyle::plain;
  AnnotationItem item(tool, RgbaColor::fromQColor(color_), strokeSize_, point, point, options);
  item.strength = tool == AnnotationTool::mosaic || tool == AnnotationTool::blur ? strength_ : RedactionStrength::medium;
  current_ = item;
  drag_ = Drag::Drawing{};
}

void ProjectCanvasView::pointerDragged(const PointerEvent& event) {
  const QPointF p = viewToImage(event.location);
  if (std::holds_alternative<Drag::Drawing>(drag_)) {
    if (!current_) return;
    const QPointF clamped = clampedToDrawing(p);
    if (current_->usesPoints()) {
      const auto& points = current_->points;
      QRectF area(clamped, QSizeF(0, 0));
      for (std::size_t i = points.size() >= 2 ? points.size() - 2 : 0; i < points.size(); ++i)
        area = area.united(QRectF(points[i], QSizeF(0, 0)));
      current_->points.push_back(clamped);
      const double grow = 24 + 2 / magnification_;
      repaintView(imageToView(area.normalized().adjusted(-grow, -grow, grow, grow)));
    } else {
      const AnnotationItem old = *current_;
      current_->endPoint = event.modifiers.testFlag(Qt::ShiftModifier) ? constrainedEnd(*current_, clamped) : clamped;
      repaintItems({old, *current_});
    }
  } else if (std::holds_alternative<Drag::TextBox>(drag_)) {
    textBoxDragged(p);
  } else if (std::holds_alternative<Drag::Moving>(drag_)) {
    movingDragged(event, p);
  } else if (std::holds_alternative<Drag::Resizing>(drag_)) {
    resizingDragged(p);
  } else if (!std::holds_alternative<Drag::None>(drag_)) {
    cropDragged(event, p);
  }
}

void ProjectCanvasView::pointerUp(const PointerEvent& event) {
  const std::optional<QUuid> live = liveID();
  const CanvasDrag gesture = std::exchange(drag_, Drag::None{});
  if (std::holds_alternative<Drag::Drawing>(gesture)) {
    releaseDrawing(event.modifiers.testFlag(Qt::ControlModifier));
  } else if (const auto* box = std::get_if<Drag::TextBox>(&gesture)) {
    textBoxUp(*box);
  } else if (const auto* moving = std::get_if<Drag::Moving>(&gesture)) {
    releaseMoving(*moving);
  } else if (const auto* resizing = std::get_if<Drag::Resizing>(&gesture)) {
    releaseResizing(*resizing);
  } else if (const auto* crop = std::get_if<Drag::CropNew>(&gesture)) {
    cropUp(crop->before);
  } else if (const auto* crop = std::get_if<Drag::CropMove>(&gesture)) {
    cropUp(crop->before);
  } else if (const auto* crop = std::get_if<Drag::CropResize>(&gesture)) {
    cropUp(crop->before);
  }
  current_.reset();
  // Moved, resized or left as it was, it belongs to the settled picture again.
  if (live) {
    if (const auto index = indexOf(*live)) invalidate({document_.annotations[*index]});
  }
}

void ProjectCanvasView::releaseDrawing(bool command) {
  if (!current_) return;
  const AnnotationItem item = *std::exchange(current_, std::nullopt);
  if (!commits(item)) {
    repaintItems({item});
    return;
  }
  const EditState before = snapshot();
  document_.annotations.push_back(item);
  recordEdit(before, title(item.tool), std::vector{item});
  if (item.tool == AnnotationTool::highlighter && snapsHighlighterToText_ && !command) snapHighlighter(item);
  if (onShapeFinished) onShapeFinished(item);
}

void ProjectCanvasView::textBoxDragged(QPointF point) {
  auto& box = std::get<Drag::TextBox>(drag_);
  const QPointF p = clampedToDrawing(point);
  const std::optional<QRectF> old = box.box;
  if (std::abs(p.x() - box.origin.x()) < 10 / magnification_) {
    box.box.reset();
  } else {
    box.box = QRectF(std::min(p.x(), box.origin.x()), std::min(p.y(), box.origin.y()), std::abs(p.x() - box.origin.x()),
                     std::abs(p.y() - box.origin.y()));
  }
  const double grow = 4 / magnification_;
  for (const auto& rect : {old, box.box})
    if (rect) repaintView(imageToView(rect->adjusted(-grow, -grow, grow, grow)));
}

void ProjectCanvasView::textBoxUp(const Drag::TextBox& box) {
  if (!box.box) {
    beginText(box.origin);
    return;
  }
  const double grow = 4 / magnification_;
  repaintView(imageToView(box.box->adjusted(-grow, -grow, grow, grow)));
  beginText(*box.box);
}

// Selection tool.

void ProjectCanvasView::selectionDown(const PointerEvent& event, QPointF p) {
  if (auto handle = handleIndex(p)) {
    drag_ = Drag::Resizing{*handle, snapshot()};
    // From now on it is drawn as it goes, no longer in the settled picture.
    if (auto resized = selectedItem()) invalidate({*resized});
    return;
  }
  const auto hit = item(p);
  setSelectedID(hit ? std::optional(hit->id) : std::nullopt);
  if (!hit) return;
  if (event.clickCount == 2 && hit->tool == AnnotationTool::text) {
    beginEditing(*hit);
    return;
  }
  const EditState before = snapshot();
  if (event.modifiers.testFlag(Qt::AltModifier)) {
    AnnotationItem copy = *hit;
    copy.id = QUuid::createUuid();
    const int index = *indexOf(hit->id);
    document_.annotations.insert(document_.annotations.begin() + index + 1, copy);
    setSelectedID(copy.id);
    drag_ = Drag::Moving{p, before, copy, hit->id};
    setCursor(Qt::DragCopyCursor);
    return;
  }
  drag_ = Drag::Moving{p, before, *hit, std::nullopt};
  invalidate({*hit});
}

void ProjectCanvasView::movingDragged(const PointerEvent& event, QPointF p) {
  const auto& moving = std::get<Drag::Moving>(drag_);
  QPointF d = p - moving.origin;
  if (event.modifiers.testFlag(Qt::ShiftModifier)) {
    if (std::abs(d.y()) < std::abs(d.x())) {
      d.setY(0);
    } else {
      d.setX(0);
    }
  }
  const auto index = indexOf(moving.original.id);
  if (!index) return;
  const AnnotationItem old = document_.annotations[*index];
  document_.annotations[*index] = moving.original.offset(d);
  repaintItems({old, document_.annotations[*index]});
  updateSelectionOverlay();
}

void ProjectCanvasView::resizingDragged(QPointF point) {
  const auto& resizing = std::get<Drag::Resizing>(drag_);
  if (!selectedID_) return;
  const auto index = indexOf(*selectedID_);
  const auto original = std::find_if(resizing.before.annotations.begin(), resizing.before.annotations.end(),
                                     [this](const AnnotationItem& item) { return item.id == *selectedID_; });
  if (!index || original == resizing.before.annotations.end()) return;
  const AnnotationItem old = document_.annotations[*index];
  document_.annotations[*index] = resizedItem(*original, resizing.handle, clampedToDrawing(point));
  repaintItems({old, document_.annotations[*index]});
  updateSelectionOverlay();
}

AnnotationItem ProjectCanvasView::resizedItem(const AnnotationItem& o, int handle, QPointF p) {
  AnnotationItem item = o;
  if (o.tool == AnnotationTool::arrow || o.tool == AnnotationTool::line) {
    if (handle == 0) {
      item.startPoint = p;
    } else if (handle == 1) {
      item.endPoint = p;
    } else {
      item.curve = o.curveThrough(p);
    }
    return item;
  }
  if (o.tool == AnnotationTool::text) {
    const QRectF box(o.startPoint, o.textBoxSize());
    const double minimum = AnnotationItem::minimumTextWidth;
    if (handle == 0) {
      item.startPoint.setX(std::min(box.right() - minimum, p.x() + 3));
      item.textWidth = box.right() - item.startPoint.x();
    } else {
      item.textWidth = std::max(minimum, (p.x() - 3) - box.left());
    }
    item.startPoint.setY(box.bottom() - item.textBoxSize().height());
    return item;
  }
  const QRectF r = o.rect();
  const QPointF corners[] = {{r.right(), r.top()}, {r.left(), r.top()}, {r.right(), r.bottom()}, {r.left(), r.bottom()}};
  const QPointF corner = corners[std::clamp(handle, 0, 3)];
  item.startPoint = corner;
  item.endPoint = p;
  if (o.tool == AnnotationTool::image) {
    const double a = r.width() / std::max(r.height(), 1.0);
    const double dx = std::max(std::abs(p.x() - corner.x()), 4.0), dy = std::max(std::abs(p.y() - corner.y()), 4.0);
    const QSizeF size = a < dx / dy ? QSizeF(dy * a, dy) : QSizeF(dx, dx / a);
    item.endPoint = corner + QPointF(p.x() < corner.x() ? -size.width() : size.width(),
                                     p.y() < corner.y() ? -size.height() : size.height());
  }
  return item;
}

void ProjectCanvasView::releaseResizing(const Drag::Resizing& resizing) {
  if (!selectedID_) return;
  const auto index = indexOf(*selectedID_);
  const auto old = std::find_if(resizing.before.annotations.begin(), resizing.before.annotations.end(),
                                [this](const AnnotationItem& item) { return item.id == *selectedID_; });
  if (!index || old == resizing.before.annotations.end()) return;
  const AnnotationItem now = document_.annotations[*index];
  if (now.startPoint == old->startPoint && now.endPoint == old->endPoint && now.curve == old->curve &&
      now.textWidth == old->textWidth)
    return;
  recordEdit(resizing.before, L10n::localized(QStringLiteral("Resize")), std::vector{*old, now});
}

void ProjectCanvasView::releaseMoving(const Drag::Moving& moving) {
  if (moving.source) unsetCursor();
  const auto index = indexOf(moving.original.id);
  if (!index) return;
  const AnnotationItem now = document_.annotations[*index];
  if (now.startPoint == moving.original.startPoint) {
    if (moving.source) {
      std::erase_if(document_.annotations,
                    [&](const AnnotationItem& item) { return item.id == moving.original.id; });
      setSelectedID(moving.source);
      invalidate({now});
    }
    return;
  }
  bool grew = false;
  if (now.tool == AnnotationTool::image) grew = growCanvas({now.rect()});
  const QString name = L10n::localized(moving.source ? QStringLiteral("Duplicate") : QStringLiteral("Move"));
  if (grew) {
    recordEdit(moving.before, name);
  } else {
    recordEdit(moving.before, name, std::vector{moving.original, now});
  }
}

bool ProjectCanvasView::growCanvas(const std::vector<QRectF>& rects) {
  if (rects.empty()) return false;
  QRectF u = rects.front();
  for (const QRectF& rect : rects) u = u.united(rect);
  if (document_.crop && !document_.crop->contains(u)) document_.crop = document_.crop->united(u);
  const QRectF whole(QPointF(0, 0), document_.logicalSize);
  const QRectF target = QRectF(whole.united(u).toAlignedRect());
  if (target == whole) return false;
  const auto image = currentBaseImage();
  if (!image) return false;
  // The enlarged picture is pixel work: it goes through the capture work, and a result that arrives after
  // the base changed or the step was undone is dropped.
  if (pendingGrowth_) *pendingGrowth_ = true;
  auto cancelled = std::make_shared<bool>(false);
  pendingGrowth_ = cancelled;
  const int revision = baseRevision_;
  const double logicalWidth = document_.logicalSize.width();
  const double pixels = target.width() * target.height() * pixelScale_ * pixelScale_;
  std::weak_ptr<bool> alive = alive_;
  using Result = std::optional<CaptureDocument::Prepared>;
  CaptureWork::perform<Result>(
      L10n::localized(QStringLiteral("Resizing the image…")), pixels, false,
      [image = *image, logicalWidth, target] { return CaptureDocument::cropImage(image, logicalWidth, target); },
      [this, alive, cancelled, revision, target](Result result) {
        if (!alive.lock() || *cancelled || baseRevision_ != revision || !result) return;
        pendingGrowth_.reset();
        document_.cropped(result->first, result->second, target);
        bumpRevision();
        reloadBaseImage(result->first);
        relayout();
        if (onChange) onChange();
      });
  return true;
}

}  // namespace pictavo
