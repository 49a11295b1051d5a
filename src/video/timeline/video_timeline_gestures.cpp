// The timeline's mouse handling: what a press does in each place, how travel becomes edits while the button is
// held, and the one final report at the release.
#include "video/timeline/video_timeline_view.h"

#include <QMouseEvent>

#include <algorithm>
#include <cmath>

namespace pictavo {
namespace {

using Kind = TimelineDrag::Kind;

}  // namespace

void VideoTimelineView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    event->ignore();
    return;
  }
  press(event->position(), 1, event->modifiers());
}

void VideoTimelineView::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    event->ignore();
    return;
  }
  press(event->position(), 2, event->modifiers());
}

void VideoTimelineView::clearSelection() {
  if (selectedZoom_ && onSelectZoom) onSelectZoom(std::nullopt);
  if (selectedCut_ && onSelectCut) onSelectCut(std::nullopt);
  if (selectedSpeed_ && onSelectSpeed) onSelectSpeed(std::nullopt);
  if (selectedPointerHide_ && onSelectPointerHide) onSelectPointerHide(std::nullopt);
  if (selectedMask_ && onSelectMask) onSelectMask(std::nullopt);
}

void VideoTimelineView::press(QPointF p, int clickCount, Qt::KeyboardModifiers modifiers) {
  setFocus(Qt::MouseFocusReason);
  hoverTime_.reset();
  hoverSpeedTime_.reset();
  hoverHideTime_.reset();
  hoverMaskTime_.reset();
  dragPlayhead_ = playhead_;
  dragOrigin_ = p;
  hasMoved_ = false;
  // Ctrl stands for Command: it turns snapping off.
  snaps_ = !(modifiers & Qt::ControlModifier);
  const bool loaded = duration_ > 0;
  const double t = timeForX(p.x());
  const auto inLane = [&](const QRectF& r) { return loaded && r.contains(p) && p.x() < r.right() && p.y() < r.bottom(); };
  const auto grabTrimHandle = [&](const TimelineDrag& handle) {
    drag_ = handle;
    handleGrab_ = xForTime(handle.kind == Kind::start ? start_ : end_) - p.x();
    updateDrag(false, p.x());
  };

  // A handle is the handle along its whole height: no lane takes a press on the handle as drawn.
  if (const auto handle = trimHandle(p); handle && isOnDrawnTrimHandle(p, handle->kind)) return grabTrimHandle(*handle);
  if (const auto hit = zoomDrag(p)) {
    drag_ = hit;
    if (onSelectZoom) onSelectZoom(hit->id);
    return;
  }
  if (inLane(bandRect(zoomBand))) {
    drag_.reset();
    if (onAddZoom) onAddZoom(t);
    return;
  }
  if (const auto hit = speedDrag(p)) {
    if (onSelectSpeed) onSelectSpeed(hit->id);
    const auto speed = std::ranges::find(speeds_, hit->id, &VideoSpeed::id);
    if (clickCount == 2 && speed != speeds_.end()) {
      drag_.reset();
      double next = VideoSpeed::rateChoices[0];
      for (double rate : VideoSpeed::rateChoices)
        if (rate > speed->rate + 0.001) {
          next = rate;
          break;
        }
      if (onSpeedRate) onSpeedRate(hit->id, next);
    } else {
      drag_ = hit;
    }
    return;
  }
  if (inLane(bandRect(speedBand))) {
    drag_.reset();
    if (onAddSpeed) onAddSpeed(t);
    return;
  }
  if (const auto hit = maskDrag(p)) {
    drag_ = hit;
    if (onSelectMask) onSelectMask(hit->id);
    return;
  }
  if (isLaneShown(OptionalLane::masks) && inLane(laneRect(OptionalLane::masks))) {
    drag_.reset();
    if (onAddMask) onAddMask(t);
    return;
  }
  if (const auto hit = pointerHideDrag(p)) {
    drag_ = hit;
    if (onSelectPointerHide) onSelectPointerHide(hit->id);
    return;
  }
  if (inLane(laneRect(OptionalLane::pointer))) {
    drag_.reset();
    if (canHidePointer_ && onAddPointerHide) onAddPointerHide(t);
    return;
  }
  if (inLane(laneRect(OptionalLane::keys))) {
    drag_.reset();
    if (const auto card = keyCard(p); card && onToggleKey) onToggleKey(card->start);
    return;
  }
  if (const auto hit = captionDrag(p)) {
    const auto index = int(hit->index);
    if (clickCount == 2) {
      drag_.reset();
      if (onEditCaption) onEditCaption(index);
      return;
    }
    if (onChooseCaption) onChooseCaption(index);
    drag_ = hit;
    // The editor may have moved the playhead to the line.
    dragPlayhead_ = playhead_;
    update();
    return;
  }
  if (const auto handle = trimHandle(p)) return grabTrimHandle(*handle);
  if (const auto hit = cutDrag(p)) {
    drag_ = hit;
    if (onSelectCut) onSelectCut(hit->id);
    return;
  }
  // Alt stands for Option: an Alt-press on the filmstrip starts laying out a cut.
  if ((modifiers & Qt::AltModifier) && inLane(bandRect(filmstripBand))) {
    drag_ = Drag::cutRangeFrom(t);
    return;
  }
  drag_ = Drag::plain(Kind::scrub);
  clearSelection();
  updateDrag(false, p.x());
}

void VideoTimelineView::mouseMoveEvent(QMouseEvent* event) {
  const QPointF p = event->position();
  if (!(event->buttons() & Qt::LeftButton)) {
    updateHover(p);
    updateCursor(p);
    return;
  }
  snaps_ = !(event->modifiers() & Qt::ControlModifier);
  if (!hasMoved_) {
    const double d = std::hypot(p.x() - dragOrigin_.x(), p.y() - dragOrigin_.y());
    hasMoved_ = d >= 3;
    if (!hasMoved_ && !(drag_ && drag_->kind == Kind::scrub)) return;
  }
  updateDrag(false, p.x());
}

void VideoTimelineView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    event->ignore();
    return;
  }
  if (hasMoved_ || (drag_ && drag_->kind == Kind::scrub)) updateDrag(true, event->position().x());
  drag_.reset();
  snapGuide_.reset();
  update();
  updateCursor(event->position());
}

void VideoTimelineView::updateDrag(bool final, double x) {
  if (!(duration_ > 0) || !drag_) return;
  const Drag drag = *drag_;
  const double minimum = std::min(duration_, 0.1);
  const std::optional<double> oldGuide = snapGuide_;
  snapGuide_.reset();
  double t = timeForX(x);
  switch (drag.kind) {
    case Kind::cutRange: {
      if (const auto s = snapped(t, snapTargets(true))) {
        t = *s;
        snapGuide_ = *s;
      }
      updateCutRange(final, drag.from, t);
      break;
    }
    case Kind::start:
    case Kind::end: {
      const bool isStart = drag.kind == Kind::start;
      double n = isStart ? start_ : end_;
      if (hasMoved_) {
        n = timeForX(x + handleGrab_);
        if (const auto s = snapped(n, snapTargets(false))) {
          n = *s;
          snapGuide_ = *s;
        }
      }
      if (onTrim) {
        if (isStart)
          onTrim(std::min(n, end_ - minimum), end_, final, TrimHandle::start);
        else
          onTrim(start_, std::max(n, start_ + minimum), final, TrimHandle::end);
      }
      break;
    }
    case Kind::scrub:
      if (!final && onScrub) onScrub(t);
      break;
    case Kind::captionMove:
    case Kind::captionStart:
    case Kind::captionEnd:
      updateCaptionDrag(drag, final, t);
      break;
    default:
      updateSegmentDrag(drag, final, t);
      break;
  }
  // Snapping has no haptic tick here: the guide alone shows it.
  if (oldGuide != snapGuide_) update();
}

}  // namespace pictavo
