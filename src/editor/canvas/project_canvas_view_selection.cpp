// The selection frame and its handles, drawn by the overlay child, and the hit tests of the pointer.
#include "editor/canvas/canvas_colors.h"
#include "editor/canvas/editor_selection_overlay.h"
#include "editor/canvas/project_canvas_view.h"

#include <QPainter>

namespace pictavo {

namespace {

bool isLineLike(const AnnotationItem& item) {
  return item.tool == AnnotationTool::arrow || item.tool == AnnotationTool::line;
}

QRectF frameRect(const AnnotationItem& item) {
  const QRectF bounds = item.bounds();
  return item.tool == AnnotationTool::text ? bounds.adjusted(2, 2, -2, -2) : bounds;
}

}  // namespace

std::optional<AnnotationItem> ProjectCanvasView::shownSelection() const {
  if (editingID_) return std::nullopt;
  return selectedItem();
}

std::vector<QRectF> ProjectCanvasView::handleRects(const AnnotationItem& item) const {
  std::vector<QPointF> points;
  if (item.hasBoxHandles()) {
    const QRectF r = item.rect();
    points = {QPointF(r.left(), r.bottom()), QPointF(r.right(), r.bottom()), QPointF(r.left(), r.top()),
              QPointF(r.right(), r.top())};
  } else if (isLineLike(item)) {
    points = {item.startPoint, item.endPoint};
    if (item.tool == AnnotationTool::arrow && item.arrowStyle == ArrowStyle::curved)
      points.push_back(item.curveMidpoint());
  } else if (item.tool == AnnotationTool::text) {
    const QRectF b = item.bounds().adjusted(2, 2, -2, -2);
    points = {QPointF(b.left(), b.center().y()), QPointF(b.right(), b.center().y())};
  }
  const double side = 8 / magnification_;
  std::vector<QRectF> rects;
  for (QPointF point : points) rects.emplace_back(point.x() - side / 2, point.y() - side / 2, side, side);
  return rects;
}

void ProjectCanvasView::updateSelectionOverlay() {
  const auto shown = shownSelection();
  if (!shown) {
    if (!selectionOverlay_->isHidden()) selectionOverlay_->hide();
    return;
  }
  QRectF area = frameRect(*shown);
  for (const QRectF& handle : handleRects(*shown)) area = area.united(handle);
  const double grow = 3 / magnification_;
  const QRect frame = widgetRect(imageToView(area.adjusted(-grow, -grow, grow, grow))).toAlignedRect();
  if (selectionOverlay_->geometry() != frame) selectionOverlay_->setGeometry(frame);
  selectionOverlay_->show();
  selectionOverlay_->raise();
  selectionOverlay_->update();
}

void ProjectCanvasView::drawSelection(QPainter& painter, const QRect& overlayFrame) {
  const auto shown = shownSelection();
  if (!shown) return;
  const double m = magnification_;
  // From overlay pixels to image points, y up.
  painter.translate(-overlayFrame.x(), -overlayFrame.y());
  painter.scale(m, -m);
  painter.translate(0, -frameSize_.height());
  painter.translate(imageOffset());
  painter.setRenderHint(QPainter::Antialiasing);
  const double width = 1.5 / m;
  QPen pen(CanvasColors::selection(), width);
  if (!isLineLike(*shown)) {
    if (shown->tool != AnnotationTool::text) pen.setDashPattern({4 / 1.5, 3 / 1.5});
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(frameRect(*shown));
  }
  painter.setPen(QPen(CanvasColors::selection(), width));
  painter.setBrush(Qt::white);
  for (const QRectF& handle : handleRects(*shown)) painter.drawRect(handle);
}

std::optional<int> ProjectCanvasView::handleIndex(QPointF point) const {
  const auto selected = selectedItem();
  if (!selected) return std::nullopt;
  const double grow = 4 / magnification_;
  const auto rects = handleRects(*selected);
  for (std::size_t i = 0; i < rects.size(); ++i)
    if (rects[i].adjusted(-grow, -grow, grow, grow).contains(point)) return int(i);
  return std::nullopt;
}

std::optional<AnnotationItem> ProjectCanvasView::item(QPointF point) const {
  const auto& items = document_.annotations;
  // A step marker wins over anything above it.
  for (auto it = items.rbegin(); it != items.rend(); ++it)
    if (it->tool == AnnotationTool::step && it->contains(point)) return *it;
  for (auto it = items.rbegin(); it != items.rend(); ++it)
    if (it->contains(point)) return *it;
  return std::nullopt;
}

}  // namespace pictavo
