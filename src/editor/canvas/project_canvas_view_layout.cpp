// Canvas size, where the image sits in it, the mapping between view and image points, and what to redraw.
#include "annotate/beautify_renderer.h"
#include "editor/canvas/annotation_text_view.h"
#include "editor/canvas/editor_selection_overlay.h"
#include "editor/canvas/project_canvas_view.h"

#include <QPainter>

#include <cmath>

namespace pictavo {

std::optional<BeautifyStyle> ProjectCanvasView::shownStyle() const {
  if (!previewsBeautify_ || isCropping_) return std::nullopt;
  return document_.effectiveBeautify();
}

QSizeF ProjectCanvasView::canvasSize() const {
  if (isCropping_) return document_.logicalSize;
  const QSizeF content = document_.contentRect().size();
  if (auto style = shownStyle()) return BeautifyRenderer::canvasSize(*style, content);
  return content;
}

QRectF ProjectCanvasView::imageRect() const {
  if (isCropping_) return QRectF(QPointF(0, 0), document_.logicalSize);
  const QSizeF content = document_.contentRect().size();
  if (auto style = shownStyle())
    return BeautifyRenderer::imageRect(*style, content, BeautifyRenderer::canvasSize(*style, content));
  return QRectF(QPointF(0, 0), content);
}

QPointF ProjectCanvasView::imageOffset() const {
  if (isCropping_) return QPointF(0, 0);
  return imageRect().topLeft() - document_.contentRect().topLeft();
}

// The one place where Qt's y-down widget pixels meet the canvas's y-up points.
QPointF ProjectCanvasView::viewPoint(QPointF widgetPoint) const {
  return QPointF(widgetPoint.x() / magnification_, frameSize_.height() - widgetPoint.y() / magnification_);
}

QRectF ProjectCanvasView::widgetRect(const QRectF& viewRect) const {
  const double m = magnification_;
  return QRectF(viewRect.x() * m, (frameSize_.height() - viewRect.bottom()) * m, viewRect.width() * m,
                viewRect.height() * m);
}

void ProjectCanvasView::relayout(const std::optional<std::vector<AnnotationItem>>& changed) {
  const QSizeF size = canvasSize();
  if (size != frameSize_) {
    frameSize_ = size;
    setFixedSize(std::max(1, int(std::ceil(size.width() * magnification_))),
                 std::max(1, int(std::ceil(size.height() * magnification_))));
    redrawAll();
  } else if (changed) {
    invalidate(*changed);
  } else {
    redrawAll();
  }
  layoutTextEditor();
  updateSelectionOverlay();
}

namespace {

// Where an annotation draws, grown by the margin of a redraw (view points, before the image offset); none for a
// spotlight, which dims everything.
std::optional<QRectF> redrawArea(const AnnotationItem& item, double magnification, AnnotationCache& cache) {
  if (item.tool == AnnotationTool::spotlight) return std::nullopt;
  const double margin = 12 / magnification + 16;
  QRectF rect = cache.bounds(item);
  if (rect.isNull()) rect = QRectF(item.startPoint, QSizeF(0, 0));
  if (item.tool == AnnotationTool::step) rect.adjust(-24, -24, 24, 24);
  return rect.adjusted(-margin, -margin, margin, margin);
}

}  // namespace

void ProjectCanvasView::invalidate(const std::vector<AnnotationItem>& items) {
  // Drawn over the held picture until it has them.
  for (const AnnotationItem& item : items) {
    if (layer_.rect().isEmpty()) break;
    std::erase_if(provisional_, [&item](const auto& entry) { return entry.first == item.id; });
    if (indexOf(item.id)) provisional_.emplace_back(item.id, layer_.jobsBegun());
  }
  for (const AnnotationItem& item : items)
    if (!redrawArea(item, magnification_, annotationCache_)) return redrawAll();
  for (const AnnotationItem& item : items) invalidateView(imageToView(*redrawArea(item, magnification_, annotationCache_)));
}

void ProjectCanvasView::repaintItems(const std::vector<AnnotationItem>& items) {
  for (const AnnotationItem& item : items) {
    const auto area = redrawArea(item, magnification_, annotationCache_);
    if (!area) return update();
    repaintView(imageToView(*area));
  }
}

void ProjectCanvasView::invalidateView(const QRectF& viewRect) {
  const QRect area = widgetRect(viewRect).toAlignedRect().adjusted(-1, -1, 1, 1);
  layer_.markStale(area);
  update(area);
}

void ProjectCanvasView::repaintView(const QRectF& viewRect) {
  update(widgetRect(viewRect).toAlignedRect().adjusted(-1, -1, 1, 1));
}

void ProjectCanvasView::redrawAll() {
  layer_.markStale(rect());
  update();
}

// In crop mode the scene does not depend on the crop: only its frame is drawn again.
void ProjectCanvasView::invalidateCropChange(const QRectF& from, const QRectF& to) {
  const double grow = 14 / magnification_;
  for (const QRectF& rect : {from, to}) {
    repaintView(rect.adjusted(-grow, -grow, grow, grow));
    repaintView(rect.adjusted(-60 / magnification_, -30 / magnification_, 200 / magnification_,
                              30 / magnification_));  // the size label above or inside it
  }
  repaintView(from.united(to));
}

void ProjectCanvasView::layoutTextEditor() {
  if (!textEditor_ || !editingID_) return;
  const auto index = indexOf(*editingID_);
  if (!index) return;
  AnnotationItem& item = document_.annotations[*index];
  const QSizeF measured = item.text.isEmpty() ? QSizeF(item.textWidth.value_or(0), 0) : item.textBoxSize();
  const double lineHeight = annotationLineHeight(item);
  const int lines = std::max<qsizetype>(1, item.text.split(QLatin1Char('\n')).size());
  const QSizeF insets = item.textInsets();
  const double minimumHeight = (item.textWidth ? lineHeight : lines * lineHeight) + 2 * insets.height();
  double height = std::max(measured.height(), minimumHeight);
  if (item.textWidth && item.text.endsWith(QLatin1Char('\n'))) height += lineHeight;
  const double width = std::max(measured.width(), 0.6 * lineHeight + 2 * insets.width());
  item.startPoint.setY(editingTop_ - height);
  const QRectF frame = imageToView(QRectF(item.startPoint.x(), item.startPoint.y(), width + 4, height));
  const double grow = 6 / magnification_;
  if (!editorFrame_.isEmpty()) repaintView(editorFrame_.adjusted(-grow, -grow, grow, grow));
  repaintView(frame.adjusted(-grow, -grow, grow, grow));
  editorFrame_ = frame;
  textEditor_->setGeometry(widgetRect(frame).toAlignedRect());
}

std::optional<QImage> ProjectCanvasView::visibleSnapshot(double largestSide) const {
  QRectF area = isCropping_ ? document_.crop.value_or(QRectF(QPointF(0, 0), document_.logicalSize))
                            : QRectF(QPointF(0, 0), frameSize_);
  const QRect visible = visibleRegion().boundingRect();
  const QRectF visibleView = QRectF(viewPoint(visible.bottomLeft() + QPoint(0, 1)),
                                    viewPoint(visible.topRight() + QPoint(1, 0)))
                                 .normalized();
  // A canvas never shown (tests, off-screen rendering) counts as wholly visible.
  area = area.intersected(isVisible() ? visibleView : QRectF(QPointF(0, 0), frameSize_));
  area = QRectF(area.toAlignedRect());
  if (area.width() < 1 || area.height() < 1) return std::nullopt;
  const double density = window() && window()->windowHandle() ? devicePixelRatioF() : 2;
  // Pixels per point of the snapshot: only the area is drawn, at the screen's density, never the whole
  // magnified canvas.
  const double scale = std::min(largestSide / std::max(area.width(), area.height()), 1.0) * density;
  QImage image(std::max(1, int(area.width() * scale)), std::max(1, int(area.height() * scale)),
               QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(scale);
  image.fill(Qt::transparent);
  const bool overlayHidden = selectionOverlay_->isHidden();
  selectionOverlay_->hide();
  const QRect source = widgetRect(area).toAlignedRect();
  {
    // The image's own units are points; the widget's pixels are points times the magnification.
    QPainter painter(&image);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.scale(1 / magnification_, 1 / magnification_);
    const_cast<ProjectCanvasView*>(this)->render(&painter, QPoint(), QRegion(source), QWidget::DrawWindowBackground);
  }
  selectionOverlay_->setHidden(overlayHidden);
  return image;
}

}  // namespace pictavo
