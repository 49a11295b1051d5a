// Pointer, wheel, pinch and keys of the inspector's canvas: one gesture at a time, chosen at the press.
#include "pins/inspector/pixel_inspector_canvas.h"

#include "foundation/clipboard/clipboard_hand_over.h"
#include "foundation/format/rounding.h"
#include "foundation/l10n/l10n.h"
#include "foundation/settings/app_settings.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QScrollBar>
#include <QWheelEvent>

#include <cmath>

namespace pictavo {
namespace {

// One wheel notch of zoom with Ctrl held.
constexpr double inspectorWheelZoomStep = 1.25;
// Pixels one wheel notch scrolls when the device gives no pixel distance.
constexpr double inspectorWheelNotchPixels = 48;

}  // namespace

bool PixelInspectorCanvas::event(QEvent* event) {
  // Tab copies; it must not move the focus.
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
      copyColor(settings_.colorFormat());
      return true;
    }
  }
  return QAbstractScrollArea::event(event);
}

bool PixelInspectorCanvas::viewportEvent(QEvent* event) {
  if (event->type() == QEvent::NativeGesture) {
    auto* gesture = static_cast<QNativeGestureEvent*>(event);
    if (gesture->gestureType() == Qt::ZoomNativeGesture) {
      setMagnification(magnification_ * (1 + gesture->value()), viewport()->mapFromGlobal(gesture->globalPosition()));
      return true;
    }
    if (gesture->gestureType() == Qt::EndNativeGesture) {
      if (onMagnifyEnded) onMagnifyEnded();
      return true;
    }
  }
  return QAbstractScrollArea::viewportEvent(event);
}

void PixelInspectorCanvas::wheelEvent(QWheelEvent* event) {
  if (event->modifiers() & Qt::ControlModifier) {
    const double notches = event->angleDelta().y() / 120.0;
    if (notches == 0) return event->accept();
    setMagnification(magnification_ * std::pow(inspectorWheelZoomStep, notches), event->position());
    if (onMagnifyEnded) onMagnifyEnded();
    return event->accept();
  }
  QPointF delta = !event->pixelDelta().isNull() ? QPointF(event->pixelDelta())
                                                 : QPointF(event->angleDelta()) / 120.0 * inspectorWheelNotchPixels;
  if (event->modifiers() & Qt::ShiftModifier && delta.x() == 0) delta = QPointF(delta.y(), 0);
  horizontalScrollBar()->setValue(horizontalScrollBar()->value() - int(std::lround(delta.x())));
  verticalScrollBar()->setValue(verticalScrollBar()->value() - int(std::lround(delta.y())));
  event->accept();
}

void PixelInspectorCanvas::updateCursor(QPointF point) {
  Qt::CursorShape shape = Qt::CrossCursor;
  if (mode_ == InspectorMode::compare) {
    if (hasOverlay()) shape = overlayDragStart_ ? Qt::ClosedHandCursor : Qt::OpenHandCursor;
  } else if (const auto index = guideIndex(point)) {
    shape = guides_[*index].axis == InspectorGuide::Axis::vertical ? Qt::SplitHCursor : Qt::SplitVCursor;
  }
  viewport()->setCursor(shape);
}

void PixelInspectorCanvas::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QAbstractScrollArea::mousePressEvent(event);
  setFocus(Qt::MouseFocusReason);
  const QPointF p = toCanvas(event->position());
  updateHover(p);
  switch (mode_) {
    case InspectorMode::measure:
      if (const auto index = guideIndex(p)) {
        movingGuide_ = index;
      } else {
        const QPointF start = snapped(location_);
        drawing_ = PixelMeasurement{start, start, 1};
        viewport()->update();
      }
      break;
    case InspectorMode::color:
      if (const auto index = guideIndex(p)) movingGuide_ = index;
      else pick();
      break;
    case InspectorMode::compare:
      if (hasOverlay()) {
        overlayDragStart_ = std::pair(p, overlayOffset_);
        viewport()->setCursor(Qt::ClosedHandCursor);
      }
      break;
  }
  event->accept();
}

void PixelInspectorCanvas::mouseMoveEvent(QMouseEvent* event) {
  const QPointF p = toCanvas(event->position());
  if (event->buttons() & Qt::LeftButton) return dragTo(p, event->modifiers());
  updateHover(p);
  updateCursor(p);
}

void PixelInspectorCanvas::redisplayGuideStrip(const InspectorGuide& guide) {
  const double half = 4 * unit();
  const QRectF strip = guide.axis == InspectorGuide::Axis::vertical
                           ? QRectF(guide.position - half, 0, 2 * half, cg_.height())
                           : QRectF(0, guide.position - half, cg_.width(), 2 * half);
  viewport()->update(toViewport(strip).toAlignedRect().adjusted(-1, -1, 1, 1));
}

QRectF PixelInspectorCanvas::measurementArea(const PixelMeasurement& measurement) const {
  const double k = unit();
  return QRectF(measurement.start, measurement.end).normalized().adjusted(-220 * k, -60 * k, 220 * k, 60 * k).intersected(bounds());
}

void PixelInspectorCanvas::dragTo(QPointF p, Qt::KeyboardModifiers modifiers) {
  if (movingGuide_ && *movingGuide_ < guides_.size()) {
    InspectorGuide& guide = guides_[*movingGuide_];
    redisplayGuideStrip(guide);
    guide.position = roundAwayToWhole(guide.axis == InspectorGuide::Axis::horizontal ? p.y() : p.x());
    redisplayGuideStrip(guide);
    updateHover(p);
  } else if (overlayDragStart_) {
    const auto [mouse, offset] = *overlayDragStart_;
    overlayOffset_ = QPointF(roundAwayToWhole(offset.x() + (p.x() - mouse.x())), roundAwayToWhole(offset.y() - (p.y() - mouse.y())));
    viewport()->update();
    if (onOverlayChanged) onOverlayChanged();
  } else if (drawing_) {
    updateHover(p);
    QPointF q(std::clamp(p.x(), 0.0, double(cg_.width())), std::clamp(p.y(), 0.0, double(cg_.height())));
    q = snapped(q);
    const QPointF start = drawing_->start;
    QPointF end = q;
    if (modifiers & Qt::ShiftModifier)
      end = std::abs(q.x() - start.x()) >= std::abs(q.y() - start.y()) ? QPointF(q.x(), start.y()) : QPointF(start.x(), q.y());
    const PixelMeasurement old = *drawing_;
    drawing_ = PixelMeasurement{start, end, 1};
    if (onInfo) onInfo(drawing_->detail());
    viewport()->update(toViewport(measurementArea(old)).toAlignedRect().adjusted(-1, -1, 1, 1));
    viewport()->update(toViewport(measurementArea(*drawing_)).toAlignedRect().adjusted(-1, -1, 1, 1));
  }
}

void PixelInspectorCanvas::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QAbstractScrollArea::mouseReleaseEvent(event);
  const QPointF p = toCanvas(event->position());
  if (movingGuide_) {
    const std::size_t index = *movingGuide_;
    movingGuide_.reset();
    // Dragging a guide off the picture removes it.
    if (index < guides_.size() && !bounds().contains(p)) guides_.erase(guides_.begin() + std::ptrdiff_t(index));
    viewport()->update();
  } else if (overlayDragStart_) {
    overlayDragStart_.reset();
    viewport()->setCursor(Qt::OpenHandCursor);
  } else if (drawing_) {
    const PixelMeasurement made = *drawing_;
    drawing_.reset();
    if (made.width() > 0 || made.height() > 0) addMeasurement(made);
    viewport()->update();
  }
  event->accept();
}

void PixelInspectorCanvas::keyPressEvent(QKeyEvent* event) {
  if (handleKey(event)) return event->accept();
  QAbstractScrollArea::keyPressEvent(event);
}

bool PixelInspectorCanvas::handleKey(QKeyEvent* event) {
  const int key = event->key();
  const bool command = event->modifiers() & Qt::ControlModifier;
  const double step = event->modifiers() & Qt::ShiftModifier ? 10 : 1;
  const bool arrow = key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down;
  if (!command && (key == Qt::Key_Backspace || key == Qt::Key_Delete) && !measurements_.empty()) {
    removeMeasurement(measurements_.back().id);
    return true;
  }
  if (command && key == Qt::Key_C && !measurements_.empty()) {
    const QString label = measurements_.back().measurement.label();
    ClipboardHandOver::putText(label);
    if (onInfo) onInfo(L10n::localized(QStringLiteral("Copied %1")).arg(label));
    return true;
  }
  if (mode_ == InspectorMode::compare && hasOverlay() && arrow) {
    QPointF offset = overlayOffset_;
    if (key == Qt::Key_Left) offset.rx() -= step;
    if (key == Qt::Key_Right) offset.rx() += step;
    if (key == Qt::Key_Down) offset.ry() += step;
    if (key == Qt::Key_Up) offset.ry() -= step;
    setOverlayOffset(offset);
    return true;
  }
  if (command) return false;
  if ((key == Qt::Key_Return || key == Qt::Key_Enter) && mode_ == InspectorMode::color) {
    pick();
    return true;
  }
  if (!arrow) return false;
  QPointF next = location_;
  if (key == Qt::Key_Left) next.rx() -= step;
  if (key == Qt::Key_Right) next.rx() += step;
  if (key == Qt::Key_Up) next.ry() += step;
  if (key == Qt::Key_Down) next.ry() -= step;
  updateHover(next);
  scrollToVisible(QRectF(location_ - QPointF(8, 8), QSizeF(16, 16)));
  viewport()->update();
  return true;
}

}  // namespace pictavo
