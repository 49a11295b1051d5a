// Moving the timeline's visible window: zoom around a time, scroll, follow the playhead, pinch and wheel, and the
// finer filmstrip frames a zoomed-in window asks for.
#include "video/timeline/video_timeline_view.h"

#include <QNativeGestureEvent>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace pictavo {

void VideoTimelineView::windowChanged() {
  hoverTime_.reset();
  update();
  refreshAccessibilityElements();
  if (onView) onView();
}

void VideoTimelineView::setZoom(double level, double anchor) {
  if (!std::isfinite(level) || !(duration_ > 0)) return;
  const double z = std::clamp(level, 1.0, maximumZoom());
  const double offset = anchor - visibleStart_;
  const double old = shownLength();
  visibleLength_ = duration_ / z;
  const double now = shownLength();
  const double s = anchor - offset / old * visibleLength_;
  visibleStart_ = std::min(std::max(0.0, duration_ - now), std::max(0.0, s));
  windowChanged();
}

void VideoTimelineView::scroll(double by) {
  const double s = std::min(std::max(0.0, duration_ - shownLength()), std::max(0.0, visibleStart_ + by));
  if (s == visibleStart_) return;
  visibleStart_ = s;
  windowChanged();
}

void VideoTimelineView::scrollToShow(double time, bool following) {
  if (!(duration_ > 0) || duration_ / shownLength() <= 1.0001) return;
  const double length = shownLength();
  const double s = visibleStart_, e = s + length;
  double r = 0;
  if (following) {
    if (!(time > e - 0.02 * length || time < s)) return;
    r = 0.05;
  } else {
    if (!(time < s || time > e)) return;
    r = 0.5;
  }
  scroll(time - r * length - s);
}

bool VideoTimelineView::event(QEvent* event) {
  if (event->type() == QEvent::NativeGesture) {
    auto* gesture = static_cast<QNativeGestureEvent*>(event);
    if (gesture->gestureType() == Qt::ZoomNativeGesture) {
      const double level = duration_ > 0 ? duration_ / shownLength() : 1;
      setZoom(level * (1 + gesture->value()), timeForX(gesture->position().x()));
      return true;
    }
  }
  return QWidget::event(event);
}

void VideoTimelineView::wheelEvent(QWheelEvent* event) {
  if (!(duration_ > 0)) {
    event->ignore();
    return;
  }
  // Pixel deltas come from touchpads; a wheel's angle deltas count as lines of 12 points.
  const bool precise = !event->pixelDelta().isNull();
  const QPointF delta = precise ? QPointF(event->pixelDelta()) : QPointF(event->angleDelta()) / 120.0 * 12.0;
  const double level = duration_ / shownLength();
  if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) {
    // The X server turns an Alt-wheel horizontal.
    const double dy = delta.y() != 0 ? delta.y() : delta.x();
    setZoom(level * std::exp(dy / 160), timeForX(event->position().x()));
    event->accept();
    return;
  }
  if (level > 1.0001) {
    const double d = std::abs(delta.x()) >= std::abs(delta.y()) ? delta.x() : delta.y();
    scroll(-d / contentWidth() * shownLength());
    event->accept();
    return;
  }
  event->ignore();
}

std::optional<VideoTimelineView::DetailRequest> VideoTimelineView::detailRequest() const {
  if (!(duration_ > 0) || frames_.empty()) return std::nullopt;
  const double tileHeight = filmstripBand.height - 6;
  const QImage& first = frames_.front();
  const double tileWidth = std::max(24.0, first.width() * tileHeight / std::max(1, first.height()));
  const double length = shownLength();
  const double tileTime = tileWidth / contentWidth() * length;
  const double baseStep = duration_ / double(frames_.size());
  if (tileTime >= 0.75 * baseStep) return std::nullopt;
  const double g = std::pow(2.0, std::ceil(std::log2(baseStep / tileTime) - 0.001));
  const double step = baseStep / g;
  const int lastSlot = int(std::ceil(duration_ / step)) - 1;
  const int first_ = std::max(0, int(visibleStart_ / step) - 1);
  const int last = std::min(int((visibleStart_ + length) / step) + 1, lastSlot);
  if (last < first_) return std::nullopt;
  const bool known = detailStep_ == step;
  DetailRequest request{step, {}};
  for (int slot = first_; slot <= last; ++slot)
    if (!known || !detailFrames_.contains(slot)) request.slots.push_back(slot);
  const double middle = (visibleStart_ + 0.5 * length) / step;
  std::ranges::stable_sort(request.slots, {}, [middle](int slot) { return std::abs(slot + 0.5 - middle); });
  return request;
}

void VideoTimelineView::setDetailFrame(const QImage& image, int slot, double step) {
  if (step != detailStep_) {
    detailStep_ = step;
    detailFrames_.clear();
  }
  detailFrames_[slot] = image;
  if (detailFrames_.size() > std::size_t(detailFrameLimit)) {
    const double middle = (visibleStart_ + 0.5 * shownLength()) / step;
    std::vector<int> slots;
    for (const auto& entry : detailFrames_) slots.push_back(entry.first);
    std::ranges::stable_sort(slots, std::greater<>{}, [middle](int s) { return std::abs(s - middle); });
    const std::size_t excess = detailFrames_.size() - std::size_t(detailFrameLimit);
    for (std::size_t i = 0; i < excess; ++i) detailFrames_.erase(slots[i]);
  }
  update();
}

void VideoTimelineView::clearDetailFrames() {
  if (detailStep_ == 0 && detailFrames_.empty()) return;
  detailStep_ = 0;
  detailFrames_.clear();
  update();
}

}  // namespace pictavo
