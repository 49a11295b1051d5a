#include "editor/window/editor_scroll_view.h"

#include "foundation/widgets/surfaces/themed_scroll_bars.h"

#include <QNativeGestureEvent>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace pictavo {

EditorScrollView::EditorScrollView(QWidget* parent) : QAbstractScrollArea(parent) {
  setFrameShape(QFrame::NoFrame);
  useThemedScrollBars(this);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  viewport()->setAutoFillBackground(false);
}

void EditorScrollView::setDocumentView(QWidget* view, std::function<void(double)> magnify) {
  view_ = view;
  magnify_ = std::move(magnify);
  view->setParent(viewport());
  view->show();
  updateGeometry_();
}

void EditorScrollView::setDocumentSize(QSizeF size) {
  if (size == size_) return;
  size_ = size;
  updateGeometry_();
  if (onDocumentResized) onDocumentResized();
}

void EditorScrollView::setMagnification(double magnification) {
  setMagnification(magnification, QPointF(viewport()->width() / 2.0, viewport()->height() / 2.0));
}

void EditorScrollView::setMagnification(double magnification, QPointF anchor) {
  magnification = std::clamp(magnification, minimumMagnification, maximumMagnification);
  const QPointF documentPoint = (anchor - documentOrigin()) / magnification_;
  magnification_ = magnification;
  // The canvas sizes itself to the magnification first; the frame follows.
  if (magnify_) magnify_(magnification_);
  updateGeometry_();
  // Scroll so that the anchored document point is under the anchor again.
  const QPointF wanted = documentPoint * magnification_ - anchor;
  horizontalScrollBar()->setValue(static_cast<int>(std::lround(wanted.x())));
  verticalScrollBar()->setValue(static_cast<int>(std::lround(wanted.y())));
  updateGeometry_();
  if (onBoundsChanged) onBoundsChanged();
}

QSizeF EditorScrollView::contentSize() const { return size_ * magnification_; }

QPointF EditorScrollView::documentOrigin() const {
  const QSizeF content = contentSize();
  const QSize visible = viewport()->size();
  const double x = content.width() < visible.width() ? (visible.width() - content.width()) / 2
                                                      : -horizontalScrollBar()->value();
  const double y = content.height() < visible.height() ? (visible.height() - content.height()) / 2
                                                        : -verticalScrollBar()->value();
  return {x, y};
}

QPointF EditorScrollView::visibleCentre() const {
  return (QPointF(viewport()->width() / 2.0, viewport()->height() / 2.0) - documentOrigin()) / magnification_;
}

void EditorScrollView::updateGeometry_() {
  const QSizeF content = contentSize();
  const QSize visible = viewport()->size();
  horizontalScrollBar()->setPageStep(visible.width());
  verticalScrollBar()->setPageStep(visible.height());
  horizontalScrollBar()->setRange(0, std::max(0, static_cast<int>(std::ceil(content.width())) - visible.width()));
  verticalScrollBar()->setRange(0, std::max(0, static_cast<int>(std::ceil(content.height())) - visible.height()));
  if (!view_) return;
  const QPointF origin = documentOrigin();
  view_->setGeometry(static_cast<int>(std::floor(origin.x())), static_cast<int>(std::floor(origin.y())),
                     static_cast<int>(std::ceil(content.width())), static_cast<int>(std::ceil(content.height())));
}

void EditorScrollView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  updateGeometry_();
  if (onFrameChanged) onFrameChanged();
}

void EditorScrollView::scrollContentsBy(int, int) {
  updateGeometry_();
  if (onBoundsChanged) onBoundsChanged();
}

void EditorScrollView::wheelEvent(QWheelEvent* event) {
  if (!event->modifiers().testFlag(Qt::ControlModifier)) return QAbstractScrollArea::wheelEvent(event);
  const double steps = event->angleDelta().y() / 120.0;
  if (steps == 0) return;
  setMagnification(magnification_ * std::pow(1.1, steps), event->position());
  if (onLiveMagnifyEnded) onLiveMagnifyEnded();
  event->accept();
}

bool EditorScrollView::viewportEvent(QEvent* event) {
  if (event->type() == QEvent::NativeGesture) {
    auto* gesture = static_cast<QNativeGestureEvent*>(event);
    switch (gesture->gestureType()) {
      case Qt::BeginNativeGesture: pinching_ = true; return true;
      case Qt::ZoomNativeGesture:
        setMagnification(magnification_ * (1 + gesture->value()), gesture->position());
        return true;
      case Qt::EndNativeGesture:
        if (pinching_ && onLiveMagnifyEnded) onLiveMagnifyEnded();
        pinching_ = false;
        return true;
      default: break;
    }
  }
  return QAbstractScrollArea::viewportEvent(event);
}

}  // namespace pictavo
