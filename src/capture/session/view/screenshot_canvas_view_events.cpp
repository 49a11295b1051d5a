// Qt events of ScreenshotCanvasView turned into the model's: pointer, keys, entering and leaving.
#include "annotate/resize_handle.h"
#include "capture/overlay/editor/overlay_text_editor.h"
#include "capture/overlay/toolbar/overlay_toolbar_view.h"
#include "capture/overlay/views/overlay_mode_bar.h"
#include "capture/session/view/canvas_key_translation.h"
#include "capture/session/view/screenshot_canvas_view.h"
#include "foundation/actions/key_combo_events.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>

namespace pictavo {

namespace {

Qt::CursorShape handleCursor(ResizeHandle handle) {
  switch (handle) {
    case ResizeHandle::middleLeft:
    case ResizeHandle::middleRight: return Qt::SizeHorCursor;
    case ResizeHandle::topCenter:
    case ResizeHandle::bottomCenter: return Qt::SizeVerCursor;
    default: return Qt::CrossCursor;
  }
}

}  // namespace

void ScreenshotCanvasView::mousePressEvent(QMouseEvent* event) {
  // A click at rest is the first the overlay hears of the pointer too: the arrow's picture moves there.
  if (!std::exchange(pointerPlaceKnown_, true) && onPointerPlaceLearned) onPointerPlaceLearned();
  const QPointF p = canvasPoint(event->position());
  if (event->button() == Qt::RightButton) {
    rightMouseDown();
    return;
  }
  if (event->button() != Qt::LeftButton) return;
  setFocus(Qt::MouseFocusReason);
  const QPointer<ScreenshotCanvasView> alive(this);
  model_->mouseDown(PointerEvent{p, canvasModifiers(event->modifiers()), 1});
  if (alive) updateCursor(p);
}

void ScreenshotCanvasView::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    mousePressEvent(event);
    return;
  }
  const QPointF p = canvasPoint(event->position());
  const QPointer<ScreenshotCanvasView> alive(this);
  model_->mouseDown(PointerEvent{p, canvasModifiers(event->modifiers()), 2});
  if (alive) updateCursor(p);
}

void ScreenshotCanvasView::mouseMoveEvent(QMouseEvent* event) {
  const QPointF p = canvasPoint(event->position());
  if (!std::exchange(pointerPlaceKnown_, true) && onPointerPlaceLearned) onPointerPlaceLearned();
  if (event->buttons() & Qt::LeftButton) {
    model_->mouseDragged(PointerEvent{p, canvasModifiers(event->modifiers()), 1});
    return;
  }
  pointerMoved(p);
}

void ScreenshotCanvasView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const QPointF p = canvasPoint(event->position());
  const QPointer<ScreenshotCanvasView> alive(this);
  model_->mouseUp(PointerEvent{p, canvasModifiers(event->modifiers()), 1});
  if (alive) updateCursor(p);
}

void ScreenshotCanvasView::enterEvent(QEnterEvent* event) {
  if (pointerPlaceKnown_) pointerMoved(canvasPoint(event->position()));
}

// In a window: keys come here without a click, and the pointer already over the canvas is hovering.
void ScreenshotCanvasView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  setFocus(Qt::OtherFocusReason);
  setLastAreaAvailable(model_->previousAreaRect().has_value());
  if (pointerPlaceKnown_) hoverAtPointer();
}

void ScreenshotCanvasView::pointerPlaceLearned() {
  if (pointerPlaceKnown_) return;
  pointerPlaceKnown_ = true;
  if (onPointerPlaceLearned) onPointerPlaceLearned();
  hoverAtPointer();
}

void ScreenshotCanvasView::hoverAtPointer() {
  const QPoint local = mapFromGlobal(QCursor::pos());
  if (!rect().contains(local)) return;
  // Not an entry the session is told about: the pointer was here before the canvas.
  model_->setMouseInside(true);
  pointerMoved(canvasPoint(local));
}

void ScreenshotCanvasView::leaveEvent(QEvent*) {
  // Leaving for a child bar is not leaving the canvas.
  if (rect().contains(mapFromGlobal(QCursor::pos()))) return;
  model_->setMouseInside(false);
  updateOverlay(false);
}

void ScreenshotCanvasView::pointerMoved(QPointF p) {
  if (!toolbar_->isHidden() && canvasRect(toolbar_->geometry()).contains(p)) {
    setCursor(Qt::ArrowCursor);
    return;
  }
  model_->pointerMoved(p);
  updateCursor(p);
}

void ScreenshotCanvasView::updateCursor(QPointF p) {
  if (const auto drag = model_->dragCursor()) {
    setCursor(*drag == ScreenshotCanvasModel::DragCursor::dragCopy ? Qt::DragCopyCursor : Qt::ClosedHandCursor);
    return;
  }
  if (model_->isSelectionLocked()) {
    updateLockedCursor(p);
    return;
  }
  if (chromeContains(p)) {
    setCursor(Qt::ArrowCursor);
  } else if (model_->mode() == CaptureMode::window || model_->mode() == CaptureMode::fullscreen) {
    setCursor(Qt::PointingHandCursor);
  } else {
    setCursor(Qt::CrossCursor);
  }
}

void ScreenshotCanvasView::updateLockedCursor(QPointF p) {
  const ScreenshotCanvasModel& m = *model_;
  const QRectF sel = m.selectionRect();
  const auto tool = selectedTool();
  if (!tool && m.isSelectionLocked() && sel.width() > 0) {
    for (ResizeHandle handle : allResizeHandles) {
      if (ResizeHandles::rect(handle, sel, ScreenshotCanvasModel::handleHitSide).contains(p)) {
        setCursor(handleCursor(handle));
        return;
      }
    }
  }
  if (!sel.contains(p)) {
    setCursor(Qt::ArrowCursor);
  } else if (!tool) {
    const bool openHand = m.annotationIndex(p).has_value() ||
                          (m.annotations().empty() && m.mode() != CaptureMode::text);
    setCursor(openHand ? Qt::OpenHandCursor : Qt::ArrowCursor);
  } else if (*tool == AnnotationTool::text) {
    setCursor(Qt::IBeamCursor);
  } else {
    setCursor(Qt::CrossCursor);
  }
}

// A step back: commit the text, unlock an empty selection, else end the session.
void ScreenshotCanvasView::rightMouseDown() {
  const ScreenshotCanvasModel& m = *model_;
  if (m.isEditingText()) {
    model_->commitTextEditing();
  } else if (m.isSelectionLocked() && m.annotations().empty() && !selectedTool()) {
    model_->unlockSelection();
  } else if (m.delegate()) {
    m.delegate()->canvasDidCancel();
  }
}

std::optional<bool> ScreenshotCanvasView::sendKey(const QKeyEvent& event,
                                                  void (ScreenshotCanvasModel::*send)(const KeyEvent&)) {
  keyPassedOn_ = false;
  const KeyEvent key = canvasKeyEvent(event);
  // Finishing or cancelling may end the session, and the session may delete this canvas at once.
  const QPointer<ScreenshotCanvasView> alive(this);
  if (isModifierKey(event.key())) {
    model_->flagsChanged(key);
  } else {
    ((*model_).*send)(key);
  }
  if (!alive) return std::nullopt;
  return keyPassedOn_;
}

void ScreenshotCanvasView::keyPressEvent(QKeyEvent* event) {
  const std::optional<bool> passedOn = sendKey(*event, &ScreenshotCanvasModel::keyDown);
  if (!passedOn) return;
  if (*passedOn) {
    QWidget::keyPressEvent(event);
  } else {
    event->accept();
  }
  updateCursor(model_->mouseLocation());
}

void ScreenshotCanvasView::keyReleaseEvent(QKeyEvent* event) {
  // A held key repeats as release and press pairs; only the last release lets go.
  if (event->isAutoRepeat()) return;
  const std::optional<bool> passedOn = sendKey(*event, &ScreenshotCanvasModel::keyUp);
  if (!passedOn) return;
  if (*passedOn) {
    QWidget::keyReleaseEvent(event);
  } else {
    event->accept();
  }
}

// Tab switches the capture mode instead of moving the focus.
bool ScreenshotCanvasView::focusNextPrevChild(bool next) {
  if (window()->focusWidget() != this) return QWidget::focusNextPrevChild(next);
  return false;
}

}  // namespace pictavo
