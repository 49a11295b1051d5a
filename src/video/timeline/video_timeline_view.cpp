#include "video/timeline/video_timeline_view.h"

#include "foundation/l10n/l10n.h"
#include "video/timeline/timeline_accessible.h"
#include "video/timeline/timeline_element.h"

#include <QAccessible>

#include <algorithm>
#include <cmath>

namespace pictavo {
namespace {

// Stores `value` and says whether it differed; doubles compare plainly, so a value that is not a number differs.
template <class T>
bool assignChanged(T& field, const T& value) {
  if (field == value) return false;
  field = value;
  return true;
}

}  // namespace

bool isKeyCardHidden(const std::vector<double>& hiddenKeys, double start) {
  return std::ranges::any_of(hiddenKeys, [start](double t) { return std::abs(t - start) < 0.0005; });
}

VideoTimelineView::Band VideoTimelineView::band(OptionalLane lane) {
  switch (lane) {
    case OptionalLane::masks: return {150, 28};
    case OptionalLane::pointer: return {184, 28};
    case OptionalLane::keys: return {218, 28};
    case OptionalLane::captions: return {252, 28};
    case OptionalLane::microphone: return {286, 32};
    case OptionalLane::system: return {324, 32};
  }
  return {};
}

VideoTimelineView::VideoTimelineView(QWidget* parent) : QWidget(parent) {
  installTimelineAccessibility();
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  setAccessibleName(L10n::localized(QStringLiteral("Timeline")));
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

VideoTimelineView::~VideoTimelineView() {
  for (auto* list : {&zoomElements_, &cutElements_, &speedElements_, &maskElements_, &hideElements_, &keyElements_,
                     &captionElements_})
    for (TimelineElement* element : *list)
      if (element) QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(element));
  for (TimelineElement* element : {startElement_, endElement_})
    if (element) QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(element));
}

void VideoTimelineView::setDuration(double duration) {
  duration_ = duration;
  visibleStart_ = 0;
  visibleLength_ = duration;
  update();
  refreshAccessibilityElements();
}

void VideoTimelineView::setStart(double start) {
  start_ = start;
  update();
  refreshAccessibilityElements();
}

void VideoTimelineView::setEnd(double end) {
  end_ = end;
  update();
  refreshAccessibilityElements();
}

void VideoTimelineView::setPlayhead(double playhead) {
  if (assignChanged(playhead_, playhead)) update();
}

void VideoTimelineView::setFrames(std::vector<QImage> frames) {
  frames_ = std::move(frames);
  update();
}

void VideoTimelineView::setMicrophone(std::optional<std::vector<float>> levels) {
  microphone_ = std::move(levels);
  update();
}

void VideoTimelineView::setSystemAudio(std::optional<std::vector<float>> levels) {
  systemAudio_ = std::move(levels);
  update();
}

void VideoTimelineView::setHasMicrophone(bool has) {
  hasMicrophone_ = has;
  update();
}

void VideoTimelineView::setHasSystemAudio(bool has) {
  hasSystemAudio_ = has;
  update();
}

void VideoTimelineView::setMutesMicrophone(bool mutes) {
  mutesMicrophone_ = mutes;
  update();
}

void VideoTimelineView::setMutesSystemAudio(bool mutes) {
  mutesSystemAudio_ = mutes;
  update();
}

#define PICTAVO_TIMELINE_MODEL_SETTER(setter, type, field) \
  void VideoTimelineView::setter(const type& value) {      \
    if (!assignChanged(field, value)) return;              \
    update();                                              \
    refreshAccessibilityElements();                        \
  }

PICTAVO_TIMELINE_MODEL_SETTER(setZooms, std::vector<VideoZoom>, zooms_)
PICTAVO_TIMELINE_MODEL_SETTER(setCuts, std::vector<VideoCut>, cuts_)
PICTAVO_TIMELINE_MODEL_SETTER(setSpeeds, std::vector<VideoSpeed>, speeds_)
PICTAVO_TIMELINE_MODEL_SETTER(setPointerHides, std::vector<VideoPointerHide>, pointerHides_)
PICTAVO_TIMELINE_MODEL_SETTER(setKeyCards, std::vector<VideoKeyCard>, keyCards_)
PICTAVO_TIMELINE_MODEL_SETTER(setHiddenKeys, std::vector<double>, hiddenKeys_)

#undef PICTAVO_TIMELINE_MODEL_SETTER

void VideoTimelineView::setCaptionLines(const std::vector<CaptionLine>& lines) {
  setCaptionLines(std::make_shared<const std::vector<CaptionLine>>(lines));
}

void VideoTimelineView::setCaptionLines(SharedCaptionLines lines) {
  if (!lines) lines = std::make_shared<const std::vector<CaptionLine>>();
  const bool same = lines == captionLines_ || *lines == *captionLines_;
  // Equal lines are kept as given too, so that the next look compares pointers only.
  captionLines_ = std::move(lines);
  draggedCaptionLines_.reset();
  if (same) return;
  update();
  refreshAccessibilityElements();
}

#define PICTAVO_TIMELINE_SELECTION_SETTER(setter, field)         \
  void VideoTimelineView::setter(std::optional<QUuid> id) {      \
    if (!assignChanged(field, id)) return;                       \
    update();                                                    \
    refreshAccessibilityElements();                              \
  }

PICTAVO_TIMELINE_SELECTION_SETTER(setSelectedZoom, selectedZoom_)
PICTAVO_TIMELINE_SELECTION_SETTER(setSelectedCut, selectedCut_)
PICTAVO_TIMELINE_SELECTION_SETTER(setSelectedSpeed, selectedSpeed_)
PICTAVO_TIMELINE_SELECTION_SETTER(setSelectedMask, selectedMask_)
PICTAVO_TIMELINE_SELECTION_SETTER(setSelectedPointerHide, selectedPointerHide_)

#undef PICTAVO_TIMELINE_SELECTION_SETTER

void VideoTimelineView::setMasks(const std::vector<VideoMask>& masks) {
  if (!assignChanged(masks_, masks)) return;
  maskRows_ = maskRows(masks_);
  update();
  refreshAccessibilityElements();
}

void VideoTimelineView::setCanHidePointer(bool can) {
  if (assignChanged(canHidePointer_, can)) update();
}

void VideoTimelineView::setPointerNote(const QString& note) {
  if (assignChanged(pointerNote_, note)) update();
}

void VideoTimelineView::setKeysNote(const QString& note) {
  if (assignChanged(keysNote_, note)) update();
}

void VideoTimelineView::setMarkers(const std::vector<double>& markers) {
  if (assignChanged(markers_, markers)) update();
}

void VideoTimelineView::setHiddenLanes(const std::set<OptionalLane>& lanes) {
  if (!assignChanged(hiddenLanes_, lanes)) return;
  updateGeometry();
  update();
  refreshAccessibilityElements();
  if (onLanes) onLanes();
}

// Geometry.

double VideoTimelineView::preferredHeight() const {
  double height = speedBand.y + speedBand.height;
  for (OptionalLane lane : optionalLanes)
    if (isLaneShown(lane)) height += 6 + band(lane).height;
  return height;
}

VideoTimelineView::Band VideoTimelineView::laneFrame(OptionalLane lane) const {
  double y = speedBand.y + speedBand.height;
  for (OptionalLane other : optionalLanes) {
    const bool shown = isLaneShown(other);
    if (other == lane) return shown ? Band{y + 6, band(lane).height} : Band{y, 0};
    if (shown) y += 6 + band(other).height;
  }
  return {y, 0};
}

double VideoTimelineView::contentWidth() const { return std::max(double(width()) - 2 * sideInset, 1.0); }

double VideoTimelineView::shownLength() const {
  return visibleLength_ > 0 ? visibleLength_ : std::max(duration_, 0.001);
}

QRectF VideoTimelineView::bandRect(double y, double height) const { return {sideInset, y, contentWidth(), height}; }

QRectF VideoTimelineView::lanesArea() const {
  return {sideInset, filmstripBand.y, contentWidth(), preferredHeight() - filmstripBand.y};
}

double VideoTimelineView::xForTime(double time) const {
  if (!(duration_ > 0)) return sideInset;
  return sideInset + contentWidth() * (std::clamp(time, 0.0, duration_) - visibleStart_) / shownLength();
}

double VideoTimelineView::timeForX(double x) const {
  if (!(duration_ > 0)) return 0;
  return std::clamp((x - sideInset) / contentWidth() * shownLength() + visibleStart_, 0.0, duration_);
}

double VideoTimelineView::zoomLevel() const { return duration_ > 0 ? duration_ / shownLength() : 1; }

double VideoTimelineView::maximumZoom() const { return std::max(1.0, duration_ / 1.5); }

std::optional<TimelineDrag> VideoTimelineView::trimHandle(QPointF p) const {
  if (!(duration_ > 0)) return std::nullopt;
  const QRectF area = lanesArea();
  if (p.y() < area.top() - 4 || p.y() > area.bottom() + 4) return std::nullopt;
  const double ds = std::abs(p.x() - (xForTime(start_) - 6));
  const double de = std::abs(p.x() - (xForTime(end_) + 6));
  if (ds > 12 && de > 12) return std::nullopt;
  return Drag::plain(ds <= de ? Drag::Kind::start : Drag::Kind::end);
}

bool VideoTimelineView::isOnDrawnTrimHandle(QPointF p, TimelineDrag::Kind kind) const {
  const QRectF area = lanesArea();
  if (p.y() < area.top() || p.y() >= area.bottom()) return false;
  if (kind == Drag::Kind::start) return p.x() >= xForTime(start_) - 12 && p.x() < xForTime(start_);
  return p.x() > xForTime(end_) && p.x() <= xForTime(end_) + 12;
}

QSize VideoTimelineView::sizeHint() const { return {640, int(std::ceil(preferredHeight()))}; }

QSize VideoTimelineView::minimumSizeHint() const { return {120, int(std::ceil(preferredHeight()))}; }

// Placement.

VideoTimelineView::MaskRows VideoTimelineView::maskRows(const std::vector<VideoMask>& masks) {
  std::vector<const VideoMask*> sorted;
  for (const VideoMask& mask : masks) sorted.push_back(&mask);
  std::ranges::stable_sort(sorted, {}, [](const VideoMask* mask) { return mask->start; });
  MaskRows result;
  std::vector<double> rowEnds;
  for (const VideoMask* mask : sorted) {
    std::size_t row = 0;
    while (row < rowEnds.size() && !(mask->start + 0.0001 >= rowEnds[row])) ++row;
    if (row < rowEnds.size()) {
      rowEnds[row] = mask->end;
    } else if (rowEnds.size() < 3) {
      rowEnds.push_back(mask->end);
    } else {
      row = 2;
      rowEnds[2] = std::max(rowEnds[2], mask->end);
    }
    result.rows.insert(mask->id, std::int64_t(row));
  }
  result.count = std::max<std::int64_t>(std::int64_t(rowEnds.size()), 1);
  return result;
}

std::optional<double> VideoTimelineView::freeStart(double time, const std::vector<std::pair<double, double>>& ranges,
                                                   double length, double minimumLength) const {
  double previousEnd = 0;
  double nextStart = duration_;
  for (const auto& [rangeStart, rangeEnd] : ranges) {
    if (rangeEnd <= time) previousEnd = std::max(previousEnd, rangeEnd);
    if (rangeStart >= time) nextStart = std::min(nextStart, rangeStart);
  }
  const double gap = nextStart - previousEnd;
  if (!(gap >= minimumLength)) return std::nullopt;
  const double kept = std::min({gap, duration_, length});
  return std::min(std::max(time - kept / 2, previousEnd), nextStart - kept);
}

namespace {

template <class Segment>
std::vector<std::pair<double, double>> rangesOf(const std::vector<Segment>& segments) {
  std::vector<std::pair<double, double>> ranges;
  ranges.reserve(segments.size());
  for (const Segment& segment : segments) ranges.emplace_back(segment.start, segment.end);
  return ranges;
}

}  // namespace

std::optional<double> VideoTimelineView::newZoomStart(double time) const {
  return freeStart(time, rangesOf(zooms_), VideoZoom::defaultLength, VideoZoom::minimumLength);
}

std::optional<double> VideoTimelineView::newSpeedStart(double time) const {
  return freeStart(time, rangesOf(speeds_), VideoSpeed::defaultLength, VideoSpeed::minimumLength);
}

std::optional<double> VideoTimelineView::newPointerHideStart(double time) const {
  return freeStart(time, rangesOf(pointerHides_), VideoPointerHide::defaultLength, VideoPointerHide::minimumLength);
}

double VideoTimelineView::newMaskStart(double time) const {
  const double length = std::min(duration_, VideoMask::defaultDuration);
  return std::min(std::max(duration_ - length, 0.0), std::max(time - length / 2, 0.0));
}

// Snapping.

std::optional<double> VideoTimelineView::snapped(double time, const std::vector<double>& candidates) const {
  if (!snaps_ || candidates.empty()) return std::nullopt;
  const double span = visibleLength_ > 0 ? visibleLength_ : std::max(duration_, 0.001);
  const double* best = &candidates.front();
  for (const double& candidate : candidates)
    if (std::abs(candidate - time) < std::abs(*best - time)) best = &candidate;
  if (std::abs(*best - time) <= 6 / contentWidth() * span) return *best;
  return std::nullopt;
}

std::vector<double> VideoTimelineView::snapTargets(bool includingTrim, std::optional<QUuid> zoom,
                                                   std::optional<QUuid> speed, std::optional<QUuid> mask,
                                                   std::optional<QUuid> pointerHide, std::optional<QUuid> cut,
                                                   std::optional<std::int64_t> caption) const {
  std::vector<double> targets{dragPlayhead_};
  targets.insert(targets.end(), markers_.begin(), markers_.end());
  // Caption edges attract only while a caption line is dragged.
  if (caption)
    for (std::size_t i = 0; i < captionLines().size(); ++i) {
      if (std::int64_t(i) == *caption) continue;
      targets.push_back(captionLines()[i].start);
      targets.push_back(captionLines()[i].end);
    }
  if (includingTrim) {
    targets.push_back(start_);
    targets.push_back(end_);
  }
  const auto add = [&targets](const auto& segments, const std::optional<QUuid>& leftOut) {
    for (const auto& segment : segments) {
      if (leftOut && segment.id == *leftOut) continue;
      targets.push_back(segment.start);
      targets.push_back(segment.end);
    }
  };
  add(zooms_, zoom);
  add(speeds_, speed);
  add(masks_, mask);
  add(pointerHides_, pointerHide);
  add(cuts_, cut);
  return targets;
}

}  // namespace pictavo
