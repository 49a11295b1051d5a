// The pointer handlers of ScreenshotCanvasModel: creating, moving and resizing the selection, picking a window.
#include "capture/session/model/capture_options.h"
#include "capture/session/model/screenshot_canvas_model.h"

#include <algorithm>
#include <cmath>

namespace pictavo {

namespace {

double pointerDistance(QPointF a, QPointF b) { return std::hypot(a.x() - b.x(), a.y() - b.y()); }

bool isLeftHandle(ResizeHandle h) {
  return h == ResizeHandle::topLeft || h == ResizeHandle::middleLeft || h == ResizeHandle::bottomLeft;
}
bool isRightHandle(ResizeHandle h) {
  return h == ResizeHandle::topRight || h == ResizeHandle::middleRight || h == ResizeHandle::bottomRight;
}
bool isTopHandle(ResizeHandle h) {
  return h == ResizeHandle::topLeft || h == ResizeHandle::topCenter || h == ResizeHandle::topRight;
}
bool isBottomHandle(ResizeHandle h) {
  return h == ResizeHandle::bottomLeft || h == ResizeHandle::bottomCenter || h == ResizeHandle::bottomRight;
}

}  // namespace

void ScreenshotCanvasModel::mouseDown(const PointerEvent& event) {
  if (delegate_ && !delegate_->canvasShouldBecomeActive(*this)) {
    if (chrome_.refresh) chrome_.refresh->beep();
    return;
  }
  const QPointF p = event.location;
  mouseLocation_ = p;
  if (chrome_.menus) {
    if (const auto frame = chrome_.menus->delayMenuFrame(); frame && !frame->contains(p)) {
      chrome_.menus->closeDelayMenu();
      if (chrome_.refresh) chrome_.refresh->updateOverlay(false);
      return;
    }
    if (const auto frame = chrome_.menus->sizeMenuFrame(); frame && !frame->contains(p)) {
      chrome_.menus->closeSizeMenu();
      return;
    }
  }
  if (isEditingText()) {
    commitTextEditing();
    return;
  }
  switch (mode_) {
    case CaptureMode::window:
      if (const auto picked = window(p); picked && delegate_) delegate_->canvasDidPickWindow(*picked);
      return;
    case CaptureMode::fullscreen:
      if (!isSelectionLocked_) {
        selectionRect_ = bounds();
        selectedWindow_.reset();
        isSelectionLocked_ = true;
        confirmSelection();
        return;
      }
      break;
    case CaptureMode::colorPicker:
      pickColor(p, true);
      return;
    default:
      break;
  }
  const bool doubleClick = event.clickCount == 2 && isSelectionLocked_ && selectionRect_.contains(p) &&
                           !selectedTool() && !annotationIndex(p);
  if (doubleClick && mode_ != CaptureMode::text) {
    confirmSelection();
    return;
  }
  if (isSelectionLocked_ && pressInsideLockedSelection(p, event.modifierFlags, event.clickCount)) return;
  beginSelection(p);
}

// A press while locked; false when it unlocked the selection and a new one begins.
bool ScreenshotCanvasModel::pressInsideLockedSelection(QPointF p, std::uint64_t flags, int clickCount) {
  const auto tool = selectedTool();
  if (!tool && selectionRect_.width() > 0) {
    for (ResizeHandle handle : allResizeHandles) {
      if (ResizeHandles::rect(handle, selectionRect_, handleHitSide).contains(p)) {
        dragMode_ = CanvasDrag::ResizingSelection{handle, selectionRect_};
        if (chrome_.refresh) chrome_.refresh->updateChrome(false);
        return true;
      }
    }
  }
  if (selectionRect_.contains(p)) {
    if (tool && mode_ != CaptureMode::scrolling) {
      pressWithTool(*tool, p);
    } else {
      pressOnAnnotations(p, flags, clickCount);
    }
    if (!std::holds_alternative<CanvasDrag::MovingSelection>(dragMode_) && !isEditingText() && chrome_.refresh) {
      chrome_.refresh->redraw();
    }
    return true;
  }
  if (!annotations_.empty() || tool) return true;
  unlockSelection();
  return false;
}

void ScreenshotCanvasModel::beginSelection(QPointF p) {
  if (p.y() >= size_.height() - topSnap) p.setY(size_.height());
  selectedWindow_.reset();
  dragMode_ = CanvasDrag::CreatingSelection{p};
  selectionRect_ = presetRect(p).value_or(QRectF(p, QSizeF(0, 0)));
  refreshChrome();
}

void ScreenshotCanvasModel::mouseDragged(const PointerEvent& event) {
  const QPointF p = event.location;
  const QPointF previous = mouseLocation_;
  mouseLocation_ = p;
  QPointF c(std::clamp(p.x(), 0.0, size_.width()), std::clamp(p.y(), 0.0, size_.height()));
  if (c.y() >= size_.height() - topSnap) c.setY(size_.height());
  if (const auto* creating = std::get_if<CanvasDrag::CreatingSelection>(&dragMode_)) {
    dragCreating(*creating, p, previous, c, event.modifierFlags);
  } else if (const auto* moving = std::get_if<CanvasDrag::MovingSelection>(&dragMode_)) {
    dragMoving(*moving, p);
  } else if (const auto* resizing = std::get_if<CanvasDrag::ResizingSelection>(&dragMode_)) {
    dragResizing(*resizing, c, event.modifierFlags);
  } else if (const auto* annotation = std::get_if<CanvasDrag::MovingAnnotation>(&dragMode_)) {
    dragAnnotation(*annotation, p, event.modifierFlags);
  } else if (std::holds_alternative<CanvasDrag::DrawingAnnotation>(dragMode_)) {
    drawAnnotation(c, event.modifierFlags);
  } else if (const auto* text = std::get_if<CanvasDrag::CreatingText>(&dragMode_)) {
    dragCreatingText(*text, c);
  }
}

void ScreenshotCanvasModel::storeSelectionRect(const QRectF& rect) {
  const QRectF old = selectionRect_;
  selectionRect_ = rect;
  if (!annotations_.empty() && chrome_.refresh) chrome_.refresh->invalidateSelectionChange(old, rect);
  if (chrome_.refresh) chrome_.refresh->updateOverlay(false);
}

void ScreenshotCanvasModel::dragCreating(const CanvasDrag::CreatingSelection& drag, QPointF p, QPointF previous,
                                         QPointF c, std::uint64_t flags) {
  QPointF origin = drag.origin;
  if (spaceHeld_) {
    origin += p - previous;
    dragMode_ = CanvasDrag::CreatingSelection{origin};
  }
  const bool shift = flags & CanvasModifier::shift;
  SelectionPreset preset = SelectionPreset::free();
  if (shift || lockAspect_) {
    preset = SelectionPreset::ratio(CropRatio::square);
  } else if (mode_ == CaptureMode::area) {
    preset = selectionPreset_;
  }
  std::optional<QRectF> rect;
  if (!shift && pointerDistance(p, origin) < clickRadius) rect = presetRect(origin);
  if (!rect) rect = snapped(preset.dragRect(origin, c, bounds()));
  storeSelectionRect(*rect);
}

void ScreenshotCanvasModel::dragMoving(const CanvasDrag::MovingSelection& drag, QPointF p) {
  QPointF origin = drag.initialRect.topLeft() + (p - drag.mouseOrigin);
  origin.setX(std::max(std::min(origin.x(), size_.width() - drag.initialRect.width()), 0.0));
  origin.setY(std::max(std::min(origin.y(), size_.height() - drag.initialRect.height()), 0.0));
  storeSelectionRect(snapped(QRectF(origin, drag.initialRect.size())));
  if (chrome_.refresh) chrome_.refresh->layoutSelectionButtons();
}

void ScreenshotCanvasModel::dragResizing(const CanvasDrag::ResizingSelection& drag, QPointF c, std::uint64_t flags) {
  const ResizeHandle h = drag.handle;
  const QRectF& initial = drag.initialRect;
  const bool keepsRatio = (flags & CanvasModifier::shift) || lockAspect_ ||
                          (mode_ == CaptureMode::area && !selectionPreset_.isFree());
  double left = initial.x();
  double right = initial.x() + initial.width();
  double bottom = initial.y();
  double top = initial.y() + initial.height();
  if (isLeftHandle(h)) left = c.x();
  if (isRightHandle(h)) right = c.x();
  if (isBottomHandle(h)) bottom = c.y();
  if (isTopHandle(h)) top = c.y();
  QRectF rect(std::min(left, right), std::min(bottom, top), std::max(std::abs(right - left), minimumResizedSide),
              std::max(std::abs(top - bottom), minimumResizedSide));
  if (keepsRatio && initial.height() > 0) {
    const double ratio = initial.width() / initial.height();
    if (h == ResizeHandle::topCenter || h == ResizeHandle::bottomCenter) {
      rect.setWidth(rect.height() * ratio);
    } else {
      rect.setHeight(rect.width() / ratio);
    }
    if (isLeftHandle(h)) rect.moveLeft(initial.x() + initial.width() - rect.width());
    if (isBottomHandle(h)) rect.moveTop(initial.y() + initial.height() - rect.height());
    rect = rect.intersected(bounds());
  }
  storeSelectionRect(snapped(rect));
  if (chrome_.refresh) chrome_.refresh->layoutSelectionButtons();
}

void ScreenshotCanvasModel::mouseUp(const PointerEvent& event) {
  const QPointF p = event.location;
  mouseLocation_ = p;
  spaceHeld_ = false;
  if (const auto* creating = std::get_if<CanvasDrag::CreatingSelection>(&dragMode_)) {
    releaseCreating(*creating, p, event.modifierFlags);
    return;
  }
  std::optional<QRectF> initial;
  if (const auto* moving = std::get_if<CanvasDrag::MovingSelection>(&dragMode_)) initial = moving->initialRect;
  if (const auto* resizing = std::get_if<CanvasDrag::ResizingSelection>(&dragMode_)) initial = resizing->initialRect;
  if (initial) {
    dragMode_ = CanvasDrag::None{};
    if (selectionRect_ != *initial) selectedWindow_.reset();
    refreshChrome();
    return;
  }
  if (const auto* annotation = std::get_if<CanvasDrag::MovingAnnotation>(&dragMode_)) {
    releaseMovingAnnotation(*annotation);
    return;
  }
  if (std::holds_alternative<CanvasDrag::DrawingAnnotation>(dragMode_)) {
    releaseDrawing(event.modifierFlags);
    return;
  }
  if (const auto* text = std::get_if<CanvasDrag::CreatingText>(&dragMode_)) {
    releaseCreatingText(*text);
    return;
  }
  if (isDragNone() && chrome_.refresh) chrome_.refresh->updateChrome(true);
}

void ScreenshotCanvasModel::releaseCreating(CanvasDrag::CreatingSelection drag, QPointF p,
                                            std::uint64_t flags) {
  dragMode_ = CanvasDrag::None{};
  if (pointerDistance(p, drag.origin) < clickRadius) {
    if (const auto preset = presetRect(drag.origin)) {
      selectionRect_ = *preset;
      selectedWindow_.reset();
      lockSelection();
    } else if (const auto picked = window(drag.origin)) {
      selectionRect_ = picked->frame;
      selectedWindow_ = picked->windowID != 0 ? picked : std::nullopt;
      lockSelection();
    } else {
      selectionRect_ = QRectF();
    }
  } else if (selectionRect_.width() >= minimumKeptSide && selectionRect_.height() >= minimumKeptSide) {
    lockSelection();
  } else {
    selectionRect_ = QRectF();
  }
  if (isSelectionLocked_ && mode_ == CaptureMode::area && CaptureOptions(settings_).captureOnRelease() &&
      !(flags & CanvasModifier::option)) {
    confirmSelection();
    return;
  }
  refreshChrome();
}

}  // namespace pictavo
