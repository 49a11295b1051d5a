// What lies under a point of the timeline: the segment part a press would grab, the keystroke card, the resize
// cursor's places and the hover previews of new segments.
#include "video/timeline/video_timeline_view.h"

#include <QMouseEvent>

#include <algorithm>
#include <cmath>

namespace pictavo {
namespace {

using Kind = TimelineDrag::Kind;

struct PartKinds {
  Kind start, end, move;
};

// Qt's rectangles contain their right and bottom edges; the hit tests do not.
bool containsHalfOpen(const QRectF& r, QPointF p) {
  return p.x() >= r.left() && p.x() < r.right() && p.y() >= r.top() && p.y() < r.bottom();
}

QRectF widened(const QRectF& r) { return r.adjusted(-2, 0, 2, 0); }

// The part of a segment rectangle that `px` grabs: edges 6 points deep in a segment wider than 18 points, only the
// last 2 points as the end edge in a narrower one.
Kind partAt(const QRectF& r, double px, PartKinds kinds) {
  if (r.width() > 18) {
    if (px <= r.left() + 6) return kinds.start;
    if (px >= r.right() - 6) return kinds.end;
    return kinds.move;
  }
  return px >= r.right() - 2 ? kinds.end : kinds.move;
}

bool withinSlop(const QRectF& r, double px) { return r.left() - 3 <= px && px <= r.right() + 3; }

}  // namespace

namespace {

// The segment rectangle within a band: at least 2 points wide, inset by 2 at top and bottom.
QRectF segmentRect(const VideoTimelineView& view, double start, double end, const QRectF& band, double minWidth = 2) {
  const double x0 = view.xForTime(start);
  return {x0, band.top() + 2, std::max(view.xForTime(end) - x0, minWidth), band.height() - 4};
}

// The row rectangle of a mask in the masks lane, at least 2 points high.
QRectF maskRowRect(const VideoTimelineView& view, const VideoMask& mask, const QRectF& lane) {
  const std::int64_t n = view.maskRows().count;
  const std::int64_t row = view.maskRows().rows.value(mask.id, 0);
  const double h = std::max((lane.height() - 4 - 2 * double(n - 1)) / double(n), 2.0);
  const double x0 = view.xForTime(mask.start);
  return {x0, lane.top() + 2 + double(row) * (h + 2), std::max(view.xForTime(mask.end) - x0, 2.0), h};
}

template <class Segment>
std::optional<TimelineDrag> segmentDrag(const VideoTimelineView& view, QPointF p, const std::vector<Segment>& segments,
                                        std::optional<QUuid> selected, const QRectF& band, PartKinds kinds,
                                        const std::function<QRectF(const Segment&)>& rectOf, bool reversed,
                                        bool checksRow) {
  if (!(view.duration() > 0) || !containsHalfOpen(widened(band), p)) return std::nullopt;
  std::vector<const Segment*> order;
  for (const Segment& segment : segments)
    if (selected && segment.id == *selected) order.push_back(&segment);
  const auto addOthers = [&](const Segment& segment) {
    if (!(selected && segment.id == *selected)) order.push_back(&segment);
  };
  if (reversed)
    std::for_each(segments.rbegin(), segments.rend(), addOthers);
  else
    std::ranges::for_each(segments, addOthers);
  for (const Segment* segment : order) {
    const QRectF r = rectOf(*segment);
    if (!withinSlop(r, p.x())) continue;
    if (checksRow && !(r.top() - 1 <= p.y() && p.y() <= r.bottom() + 1)) continue;
    const Kind kind = partAt(r, p.x(), kinds);
    const double grab = kind == kinds.move ? view.timeForX(p.x()) - segment->start : 0;
    return TimelineDrag::segment(kind, segment->id, grab);
  }
  return std::nullopt;
}

template <class Segment>
std::function<QRectF(const Segment&)> inBand(const VideoTimelineView& view, const QRectF& band) {
  return [&view, band](const Segment& s) { return segmentRect(view, s.start, s.end, band); };
}

}  // namespace

std::optional<TimelineDrag> VideoTimelineView::zoomDrag(QPointF p) const {
  const QRectF band = bandRect(zoomBand);
  return segmentDrag<VideoZoom>(*this, p, zooms_, selectedZoom_, band, {Kind::zoomStart, Kind::zoomEnd, Kind::zoomMove},
                                inBand<VideoZoom>(*this, band), false, false);
}

std::optional<TimelineDrag> VideoTimelineView::speedDrag(QPointF p) const {
  const QRectF band = bandRect(speedBand);
  return segmentDrag<VideoSpeed>(*this, p, speeds_, selectedSpeed_, band,
                                 {Kind::speedStart, Kind::speedEnd, Kind::speedMove}, inBand<VideoSpeed>(*this, band),
                                 false, false);
}

std::optional<TimelineDrag> VideoTimelineView::maskDrag(QPointF p) const {
  if (!isLaneShown(OptionalLane::masks)) return std::nullopt;
  const QRectF lane = laneRect(OptionalLane::masks);
  return segmentDrag<VideoMask>(
      *this, p, masks_, selectedMask_, lane, {Kind::maskStart, Kind::maskEnd, Kind::maskMove},
      [this, lane](const VideoMask& mask) { return maskRowRect(*this, mask, lane); }, true, true);
}

std::optional<TimelineDrag> VideoTimelineView::pointerHideDrag(QPointF p) const {
  const QRectF lane = laneRect(OptionalLane::pointer);
  return segmentDrag<VideoPointerHide>(*this, p, pointerHides_, selectedPointerHide_, lane,
                                       {Kind::hideStart, Kind::hideEnd, Kind::hideMove},
                                       inBand<VideoPointerHide>(*this, lane), false, false);
}

std::optional<TimelineDrag> VideoTimelineView::cutDrag(QPointF p) const {
  const QRectF band = bandRect(filmstripBand);
  return segmentDrag<VideoCut>(
      *this, p, cuts_, selectedCut_, band, {Kind::cutStart, Kind::cutEnd, Kind::cutMove},
      [this, band](const VideoCut& cut) {
        const double x0 = xForTime(cut.start);
        return QRectF(x0, band.top(), std::max(xForTime(cut.end) - x0, 2.0), band.height());
      },
      false, false);
}

std::optional<TimelineDrag> VideoTimelineView::captionDrag(QPointF p) const {
  if (!(duration_ > 0) || !isLaneShown(OptionalLane::captions)) return std::nullopt;
  const QRectF lane = laneRect(OptionalLane::captions);
  if (!containsHalfOpen(widened(lane), p)) return std::nullopt;
  // The line spanning the pointer, else the candidate whose centre is nearest (the earlier on a tie).
  std::optional<std::size_t> chosen;
  double nearest = 0;
  for (std::size_t i = 0; i < captionLines().size(); ++i) {
    const QRectF r = segmentRect(*this, captionLines()[i].start, captionLines()[i].end, lane);
    if (!withinSlop(r, p.x())) continue;
    if (r.left() <= p.x() && p.x() <= r.right()) {
      chosen = i;
      break;
    }
    const double distance = std::abs(r.center().x() - p.x());
    if (!chosen || distance < nearest) {
      chosen = i;
      nearest = distance;
    }
  }
  if (!chosen) return std::nullopt;
  const CaptionLine& line = captionLines()[*chosen];
  const QRectF r = segmentRect(*this, line.start, line.end, lane);
  const Kind kind = partAt(r, p.x(), {Kind::captionStart, Kind::captionEnd, Kind::captionMove});
  return TimelineDrag::caption(kind, std::int64_t(*chosen), kind == Kind::captionMove ? timeForX(p.x()) - line.start : 0);
}

std::optional<VideoKeyCard> VideoTimelineView::keyCard(QPointF p) const {
  const QRectF lane = laneRect(OptionalLane::keys);
  if (!(duration_ > 0) || !containsHalfOpen(lane, p)) return std::nullopt;
  for (auto card = keyCards_.rbegin(); card != keyCards_.rend(); ++card)
    if (containsHalfOpen(widened(segmentRect(*this, card->start, card->end, lane, 6)), p)) return *card;
  return std::nullopt;
}

QRectF VideoTimelineView::maskFrame(const VideoMask& mask) const {
  const QRectF lane = laneRect(OptionalLane::masks);
  const std::int64_t n = maskRows_.count;
  const std::int64_t row = maskRows_.rows.value(mask.id, 0);
  const double h = std::max((lane.height() - 4 - double(n - 1) * 2) / double(n), 0.0);
  const double x0 = xForTime(mask.start);
  return {x0, lane.top() + 2 + double(row) * (h + 2), std::max(xForTime(mask.end) - x0, 2.0), h};
}

std::vector<QRectF> VideoTimelineView::cursorRects() const {
  std::vector<QRectF> rects;
  if (!(duration_ > 0)) return rects;
  const double height = lanesArea().height();
  rects.emplace_back(xForTime(start_) - 18, filmstripBand.y, 24, height);
  rects.emplace_back(xForTime(end_) - 6, filmstripBand.y, 24, height);
  std::vector<QRectF> segments;
  const auto collect = [&](const auto& list, const QRectF& band) {
    for (const auto& s : list) segments.push_back(segmentRect(*this, s.start, s.end, band));
  };
  collect(zooms_, bandRect(zoomBand));
  collect(speeds_, bandRect(speedBand));
  if (isLaneShown(OptionalLane::masks)) {
    const QRectF lane = laneRect(OptionalLane::masks);
    for (const VideoMask& mask : masks_) segments.push_back(maskRowRect(*this, mask, lane));
  }
  if (isLaneShown(OptionalLane::pointer)) collect(pointerHides_, laneRect(OptionalLane::pointer));
  const QRectF film = bandRect(filmstripBand);
  for (const VideoCut& cut : cuts_) {
    const double x0 = xForTime(cut.start);
    segments.emplace_back(x0, film.top(), std::max(xForTime(cut.end) - x0, 2.0), film.height());
  }
  if (isLaneShown(OptionalLane::captions)) collect(captionLines(), laneRect(OptionalLane::captions));
  for (const QRectF& r : segments) {
    if (r.width() <= 18) continue;
    rects.emplace_back(r.left() - 3, r.top(), 9, r.height());
    rects.emplace_back(r.right() - 6, r.top(), 9, r.height());
  }
  return rects;
}

void VideoTimelineView::updateCursor(QPointF p) {
  const std::vector<QRectF> rects = cursorRects();
  if (std::ranges::any_of(rects, [p](const QRectF& r) { return containsHalfOpen(r, p); }))
    setCursor(Qt::SizeHorCursor);
  else
    unsetCursor();
}

void VideoTimelineView::updateHover(QPointF p) {
  std::optional<double> zoom, speed, hide, mask;
  // As a tracking area active in the key window: a window in the background shows no previews.
  if (duration_ > 0 && isActiveWindow()) {
    const double t = timeForX(p.x());
    if (containsHalfOpen(bandRect(zoomBand), p) && !zoomDrag(p))
      zoom = newZoomStart(t);
    if (containsHalfOpen(bandRect(speedBand), p) && !speedDrag(p)) speed = newSpeedStart(t);
    if (canHidePointer_ && containsHalfOpen(laneRect(OptionalLane::pointer), p) && !pointerHideDrag(p))
      hide = newPointerHideStart(t);
    if (isLaneShown(OptionalLane::masks) && containsHalfOpen(laneRect(OptionalLane::masks), p) && !maskDrag(p))
      mask = newMaskStart(t);
  }
  if (zoom == hoverTime_ && speed == hoverSpeedTime_ && hide == hoverHideTime_ && mask == hoverMaskTime_) return;
  hoverTime_ = zoom;
  hoverSpeedTime_ = speed;
  hoverHideTime_ = hide;
  hoverMaskTime_ = mask;
  update();
}

void VideoTimelineView::leaveEvent(QEvent* event) {
  QWidget::leaveEvent(event);
  clearHover();
}

void VideoTimelineView::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::ActivationChange && !isActiveWindow()) clearHover();
}

void VideoTimelineView::clearHover() {
  if (!hoverTime_ && !hoverSpeedTime_ && !hoverHideTime_ && !hoverMaskTime_) return;
  hoverTime_.reset();
  hoverSpeedTime_.reset();
  hoverHideTime_.reset();
  hoverMaskTime_.reset();
  update();
}

}  // namespace pictavo
