#include "video/editor/editing/video_segment_edits.h"

#include "capture/engine/recording/events/recording_events.h"
#include "foundation/l10n/l10n.h"
#include "foundation/widgets/feedback/toast.h"
#include "media/scene/video_auto_edits.h"

#include <algorithm>
#include <cmath>

namespace pictavo {

namespace {

// Lengths are compared with this much slack, so a segment that fits exactly is not lost to rounding.
constexpr double segmentSlack = 0.0001;

// The first segment holding t; `endIncluded` decides whether its end counts.
template <typename Segment>
const Segment* segmentAt(const std::vector<Segment>& segments, double t, bool endIncluded) {
  for (const auto& segment : segments) {
    if (segment.start <= t && (endIncluded ? t <= segment.end : t < segment.end)) return &segment;
  }
  return nullptr;
}

// The earliest start among the segments that start after t (or at t when `atIncluded`); `fallback` when none.
template <typename Segment>
double nextStart(const std::vector<Segment>& segments, double t, bool atIncluded, double fallback) {
  double next = fallback;
  for (const auto& segment : segments) {
    if (atIncluded ? segment.start >= t : segment.start > t) next = std::min(next, segment.start);
  }
  return next;
}

template <typename Segment>
bool eraseById(std::vector<Segment>& segments, const QUuid& id) {
  return std::erase_if(segments, [&](const Segment& segment) { return segment.id == id; }) > 0;
}

// Removes the selected segment of a kind, forgets the selection and commits.
template <typename Segment>
void deleteSelectedOf(VideoEditHost& host, VideoSegmentKind kind, std::vector<Segment> VideoEdit::*list) {
  const auto id = host.selected(kind);
  if (!id) return;
  VideoEdit edit = host.edit();
  eraseById(edit.*list, *id);
  host.select(kind, std::nullopt);
  host.commit(edit);
}

std::vector<VideoZoom> sortedByStart(std::vector<VideoZoom> zooms) {
  std::stable_sort(zooms.begin(), zooms.end(), [](const VideoZoom& a, const VideoZoom& b) { return a.start < b.start; });
  return zooms;
}

}  // namespace

void VideoSegmentEdits::addZoom(double t) {
  const std::vector<VideoZoom> zooms = host_.edit().zooms.value_or(std::vector<VideoZoom>{});
  if (const auto* existing = segmentAt(zooms, t, true)) {
    host_.select(VideoSegmentKind::zoom, existing->id);
    return;
  }
  const auto duration = host_.duration();
  if (!duration) return;
  const auto start = host_.newSegmentStart(VideoSegmentKind::zoom, t);
  if (!start) return;
  const double end = std::min(*start + VideoZoom::defaultLength, nextStart(zooms, t, true, *duration));
  if (end - *start < VideoZoom::minimumLength - segmentSlack) return;

  VideoZoom zoom;
  zoom.start = *start;
  zoom.end = end;
  // Without a pointer path to follow the zoom holds the centre.
  const auto* events = host_.events();
  if (!events || events->cursor.size() < 2) zoom.focus = QPointF(0.5, 0.5);
  VideoEdit edit = host_.edit();
  auto list = zooms;
  list.push_back(zoom);
  edit.zooms = VideoZoom::normalized(list, *duration);
  host_.commit(edit);
  host_.select(VideoSegmentKind::zoom, zoom.id);
}

void VideoSegmentEdits::addCut(double t) {
  const auto duration = host_.duration();
  if (!duration) return;
  const auto& cuts = host_.edit().cuts;
  if (const auto* existing = segmentAt(cuts, t, false)) {
    host_.select(VideoSegmentKind::cut, existing->id);
    return;
  }
  const double end = std::min({*duration, t + 1.0, nextStart(cuts, t, false, *duration)});
  if (end - t < VideoCut::minimumLength) return;
  VideoCut cut;
  cut.start = t;
  cut.end = end;
  VideoEdit edit = host_.edit();
  edit.cuts.push_back(cut);
  host_.commit(edit);
  // The commit may have merged it into the cut before it; then nothing new is selected.
  if (std::ranges::any_of(host_.edit().cuts, [&](const VideoCut& c) { return c.id == cut.id; })) {
    host_.select(VideoSegmentKind::cut, cut.id);
  }
}

void VideoSegmentEdits::speedUpAtPlayhead() {
  const auto duration = host_.duration();
  if (!duration) return;
  const double t = host_.currentTime();
  const auto& speeds = host_.edit().speeds;
  if (const auto* existing = segmentAt(speeds, t, false)) {
    host_.select(VideoSegmentKind::speed, existing->id);
    return;
  }
  const double end = std::min(t + VideoSpeed::defaultLength, nextStart(speeds, t, false, *duration));
  if (end - t >= VideoSpeed::minimumLength) {
    VideoSpeed speed;
    speed.start = t;
    speed.end = end;
    appendSpeed(speed);
  } else {
    addSpeed(t);
  }
}

void VideoSegmentEdits::addSpeed(double t) {
  const auto duration = host_.duration();
  if (!duration) return;
  const auto& speeds = host_.edit().speeds;
  if (const auto* existing = segmentAt(speeds, t, true)) {
    host_.select(VideoSegmentKind::speed, existing->id);
    return;
  }
  const auto start = host_.newSegmentStart(VideoSegmentKind::speed, t);
  if (!start) return;
  const double end = std::min(*start + VideoSpeed::defaultLength, nextStart(speeds, t, true, *duration));
  if (end - *start < VideoSpeed::minimumLength - segmentSlack) return;
  VideoSpeed speed;
  speed.start = *start;
  speed.end = end;
  appendSpeed(speed);
}

void VideoSegmentEdits::addPointerHide(double t) {
  const auto duration = host_.duration();
  if (!duration || !host_.canHidePointer()) return;
  const auto& hides = host_.edit().pointerHides;
  if (const auto* existing = segmentAt(hides, t, true)) {
    host_.select(VideoSegmentKind::pointerHide, existing->id);
    return;
  }
  const auto start = host_.newSegmentStart(VideoSegmentKind::pointerHide, t);
  if (!start) return;
  const double end = std::min(*start + VideoPointerHide::defaultLength, nextStart(hides, t, true, *duration));
  if (end - *start < VideoPointerHide::minimumLength - segmentSlack) return;
  VideoPointerHide hide;
  hide.start = *start;
  hide.end = end;
  VideoEdit edit = host_.edit();
  edit.pointerHides.push_back(hide);
  edit.pointerHides = VideoPointerHide::normalized(edit.pointerHides, *duration);
  host_.commit(edit);
  host_.select(VideoSegmentKind::pointerHide, hide.id);
}

void VideoSegmentEdits::addMask(double t) {
  const auto duration = host_.duration();
  if (!duration || *duration < VideoMask::minimumDuration) return;
  const double start = host_.newMaskStart(t);
  appendMask(VideoMask::make(start, std::min(start + VideoMask::defaultDuration, *duration)));
}

void VideoSegmentEdits::addMaskAtPlayhead() {
  const auto duration = host_.duration();
  if (!duration || *duration < VideoMask::minimumDuration) return;
  const double start = std::clamp(host_.currentTime(), 0.0, *duration - VideoMask::minimumDuration);
  appendMask(VideoMask::make(start, std::min(start + VideoMask::defaultDuration, *duration)));
}

void VideoSegmentEdits::toggleKeyCard(double t) {
  VideoEdit edit = host_.edit();
  auto& hidden = edit.hiddenKeys;
  const auto match = std::ranges::find_if(hidden, [&](double start) { return std::abs(start - t) < 0.0005; });
  if (match != hidden.end()) {
    hidden.erase(match);
  } else {
    hidden.push_back(t);
  }
  host_.commit(edit);
}

void VideoSegmentEdits::appendSpeed(const VideoSpeed& speed) {
  const auto duration = host_.duration();
  if (!duration) return;
  VideoEdit edit = host_.edit();
  edit.speeds.push_back(speed);
  edit.speeds = VideoSpeed::normalized(edit.speeds, *duration);
  host_.commit(edit);
  host_.select(VideoSegmentKind::speed, speed.id);
}

void VideoSegmentEdits::appendMask(const VideoMask& mask) {
  const auto duration = host_.duration();
  if (!duration) return;
  VideoEdit edit = host_.edit();
  if (edit.masks.size() >= VideoMask::maxCount) {
    Toast::show(L10n::localized(QStringLiteral("A recording can have at most %d masks."), {qint64(VideoMask::maxCount)}),
                std::nullopt, QStringLiteral("exclamationmark.triangle"));
    return;
  }
  edit.masks.push_back(mask);
  edit.masks = VideoMask::clamped(edit.masks, *duration);
  host_.commit(edit);
  host_.select(VideoSegmentKind::mask, mask.id);
}

void VideoSegmentEdits::report(const VideoEdit& edit, bool isFinal, bool rerenders,
                               std::initializer_list<VideoEditorRefresh> panes) {
  if (isFinal) {
    host_.commit(edit);
    return;
  }
  // The timeline draws the list as stored while the drag goes on.
  host_.setEdit(edit);
  host_.refresh(VideoEditorRefresh::timeline);
  if (rerenders) host_.refreshLive();
  for (const auto pane : panes) host_.refresh(pane);
}

void VideoSegmentEdits::zoomsChanged(const std::vector<VideoZoom>& zooms, bool isFinal) {
  const auto duration = host_.duration();
  if (!duration) return;
  VideoEdit edit = host_.edit();
  edit.zooms = VideoZoom::normalized(zooms, *duration);
  report(edit, isFinal, true, {});
  host_.refresh(VideoEditorRefresh::zoom);
}

void VideoSegmentEdits::cutsChanged(const std::vector<VideoCut>& cuts, bool isFinal) {
  if (!host_.duration()) return;
  VideoEdit edit = host_.edit();
  edit.cuts = cuts;
  // A cut moves the timing of the whole video: the picture waits for the final report.
  report(edit, isFinal, false, {VideoEditorRefresh::exportPane});
}

void VideoSegmentEdits::speedsChanged(const std::vector<VideoSpeed>& speeds, bool isFinal) {
  const auto duration = host_.duration();
  if (!duration) return;
  VideoEdit edit = host_.edit();
  edit.speeds = VideoSpeed::normalized(speeds, *duration);
  report(edit, isFinal, false, {VideoEditorRefresh::exportPane, VideoEditorRefresh::speed});
}

void VideoSegmentEdits::pointerHidesChanged(const std::vector<VideoPointerHide>& hides, bool isFinal) {
  const auto duration = host_.duration();
  if (!duration) return;
  VideoEdit edit = host_.edit();
  edit.pointerHides = VideoPointerHide::normalized(hides, *duration);
  report(edit, isFinal, true, {});
}

void VideoSegmentEdits::masksChanged(const std::vector<VideoMask>& masks, bool isFinal) {
  const auto duration = host_.duration();
  if (!duration) return;
  VideoEdit edit = host_.edit();
  edit.masks = VideoMask::clamped(masks, *duration);
  report(edit, isFinal, true, {VideoEditorRefresh::mask});
}

void VideoSegmentEdits::setSpeedRate(double rate, std::optional<QUuid> id) {
  const auto target = id ? id : host_.selected(VideoSegmentKind::speed);
  if (!target) return;
  VideoEdit edit = host_.edit();
  const auto speed = std::ranges::find_if(edit.speeds, [&](const VideoSpeed& s) { return s.id == *target; });
  if (speed == edit.speeds.end()) return;
  speed->rate = rate;
  host_.commit(edit);
}

void VideoSegmentEdits::deleteSelection() {
  if (host_.selected(VideoSegmentKind::zoom)) {
    deleteSelectedZoom();
  } else if (host_.selected(VideoSegmentKind::speed)) {
    deleteSelectedSpeed();
  } else if (host_.selected(VideoSegmentKind::mask)) {
    deleteSelectedMask();
  } else if (host_.selected(VideoSegmentKind::pointerHide)) {
    deleteSelectedPointerHide();
  } else {
    deleteSelectedCut();
  }
}

void VideoSegmentEdits::deleteSelectedZoom() {
  const auto id = host_.selected(VideoSegmentKind::zoom);
  if (!id) return;
  VideoEdit edit = host_.edit();
  if (edit.zooms) eraseById(*edit.zooms, *id);
  host_.select(VideoSegmentKind::zoom, std::nullopt);
  host_.commit(edit);
  host_.refresh(VideoEditorRefresh::zoom);
}

void VideoSegmentEdits::deleteSelectedSpeed() { deleteSelectedOf(host_, VideoSegmentKind::speed, &VideoEdit::speeds); }

void VideoSegmentEdits::deleteSelectedMask() { deleteSelectedOf(host_, VideoSegmentKind::mask, &VideoEdit::masks); }

void VideoSegmentEdits::deleteSelectedPointerHide() { deleteSelectedOf(host_, VideoSegmentKind::pointerHide, &VideoEdit::pointerHides); }

void VideoSegmentEdits::deleteSelectedCut() { deleteSelectedOf(host_, VideoSegmentKind::cut, &VideoEdit::cuts); }

void VideoSegmentEdits::removeAllZooms() {
  VideoEdit edit = host_.edit();
  // Empty, not absent: an absent list is made again from the clicks when the recording opens.
  edit.zooms = std::vector<VideoZoom>{};
  host_.select(VideoSegmentKind::zoom, std::nullopt);
  host_.commit(edit);
  host_.refresh(VideoEditorRefresh::zoom);
}

void VideoSegmentEdits::removeAllSpeeds() {
  VideoEdit edit = host_.edit();
  edit.speeds.clear();
  host_.select(VideoSegmentKind::speed, std::nullopt);
  host_.commit(edit);
}

void VideoSegmentEdits::removeAllMasks() {
  if (host_.edit().masks.empty()) return;
  VideoEdit edit = host_.edit();
  edit.masks.clear();
  host_.select(VideoSegmentKind::mask, std::nullopt);
  host_.commit(edit);
}

void VideoSegmentEdits::setZoomField(const std::function<void(VideoZoom&)>& change, bool isFinal) {
  const auto id = host_.selected(VideoSegmentKind::zoom);
  if (!id || !host_.edit().zooms) return;
  VideoEdit edit = host_.edit();
  const auto zoom = std::ranges::find_if(*edit.zooms, [&](const VideoZoom& z) { return z.id == *id; });
  if (zoom == edit.zooms->end()) return;
  change(*zoom);
  report(edit, isFinal, true, {});
  host_.refresh(VideoEditorRefresh::zoom);
}

void VideoSegmentEdits::setSelectedZoomScale(double scale, bool isFinal) {
  setZoomField([&](VideoZoom& zoom) { zoom.scale = scale; }, isFinal);
}

void VideoSegmentEdits::setSelectedZoomFocus(std::optional<QPointF> focus, bool isFinal) {
  setZoomField([&](VideoZoom& zoom) { zoom.focus = focus; }, isFinal);
}

VideoZoom VideoSegmentEdits::retimed(const std::vector<VideoZoom>& zooms, std::size_t index,
                                     std::optional<VideoZoomMotion> own, VideoZoomMotion defaultMotion) const {
  const VideoZoom& zoom = zooms[index];
  std::optional<double> firstClick;
  if (const auto* events = host_.events()) {
    for (const auto& click : events->clicks) {
      if (click.t > zoom.start && click.t < zoom.end && (!firstClick || click.t < *firstClick)) firstClick = click.t;
    }
  }
  const double previousEnd = index == 0 ? 0 : zooms[index - 1].end;
  return zoom.withMotion(own, defaultMotion, firstClick, previousEnd);
}

VideoZoom VideoSegmentEdits::zoomSettingMotion(const std::vector<VideoZoom>& zooms, std::size_t index,
                                               std::optional<VideoZoomMotion> motion) const {
  return retimed(zooms, index, motion, host_.edit().zoomMotion);
}

VideoZoom VideoSegmentEdits::zoomForDefaultMotion(const std::vector<VideoZoom>& zooms, std::size_t index,
                                                  VideoZoomMotion motion) const {
  return retimed(zooms, index, std::nullopt, motion);
}

void VideoSegmentEdits::setSelectedZoomMotion(std::optional<VideoZoomMotion> motion) {
  const auto id = host_.selected(VideoSegmentKind::zoom);
  if (!id || !host_.edit().zooms) return;
  auto zooms = sortedByStart(*host_.edit().zooms);
  const auto found = std::ranges::find_if(zooms, [&](const VideoZoom& z) { return z.id == *id; });
  if (found == zooms.end() || found->motion == motion) return;
  const auto index = static_cast<std::size_t>(found - zooms.begin());
  zooms[index] = zoomSettingMotion(zooms, index, motion);
  VideoEdit edit = host_.edit();
  edit.zooms = zooms;
  host_.commit(edit);
  host_.refresh(VideoEditorRefresh::zoom);
}

void VideoSegmentEdits::setDefaultZoomMotion(VideoZoomMotion motion) {
  if (motion == host_.edit().zoomMotion) return;
  VideoEdit edit = host_.edit();
  if (edit.zooms) {
    auto zooms = sortedByStart(*edit.zooms);
    // Each re-timing looks at the end of the zoom before it as already re-timed.
    for (std::size_t i = 0; i < zooms.size(); ++i) {
      if (!zooms[i].motion) zooms[i] = zoomForDefaultMotion(zooms, i, motion);
    }
    edit.zooms = zooms;
  }
  edit.zoomMotion = motion;
  host_.commit(edit);
  host_.refresh(VideoEditorRefresh::zoom);
}

void VideoSegmentEdits::makeZoomsFromClicks() {
  const auto duration = host_.duration();
  const auto* events = host_.events();
  if (!duration || !events) return;
  std::vector<VideoZoom> zooms;
  for (const auto& zoom : host_.edit().zooms.value_or(std::vector<VideoZoom>{})) {
    if (!zoom.isAutomatic) zooms.push_back(zoom);
  }
  const std::size_t manualCount = zooms.size();
  for (const auto& fresh : VideoAutoEdits::zoomsFromClicks(*events, host_.edit().zoomMotion, *duration)) {
    const bool overlaps = std::any_of(zooms.begin(), zooms.begin() + static_cast<std::ptrdiff_t>(manualCount),
                                      [&](const VideoZoom& manual) {
                                        return fresh.start < manual.end && manual.start < fresh.end;
                                      });
    if (!overlaps) zooms.push_back(fresh);
  }
  VideoEdit edit = host_.edit();
  edit.zooms = VideoZoom::normalized(zooms, *duration);
  host_.select(VideoSegmentKind::zoom, std::nullopt);
  host_.commit(edit);
  host_.refresh(VideoEditorRefresh::zoom);
}

void VideoSegmentEdits::speedUpTyping() {
  const auto duration = host_.duration();
  const auto* events = host_.events();
  if (!duration || !events || events->typing.empty()) return;
  const auto fresh = VideoAutoEdits::speedUpTyping(host_.edit(), *events, *duration);
  if (fresh.empty()) return;
  VideoEdit edit = host_.edit();
  edit.speeds.insert(edit.speeds.end(), fresh.begin(), fresh.end());
  edit.speeds = VideoSpeed::normalized(edit.speeds, *duration);
  host_.commit(edit);
}

void VideoSegmentEdits::setMaskField(const std::function<void(VideoMask&)>& change, bool commits) {
  const auto duration = host_.duration();
  const auto id = host_.selected(VideoSegmentKind::mask);
  if (!duration || !id) return;
  VideoEdit edit = host_.edit();
  const auto mask = std::ranges::find_if(edit.masks, [&](const VideoMask& m) { return m.id == *id; });
  if (mask == edit.masks.end()) return;
  change(*mask);
  edit.masks = VideoMask::clamped(edit.masks, *duration);
  if (commits) {
    host_.commit(edit);
  } else {
    host_.setEdit(edit);
    host_.refreshLive();
  }
}

void VideoSegmentEdits::setSelectedMaskKind(VideoMask::Kind kind) {
  setMaskField([&](VideoMask& mask) { mask.kind = kind; }, true);
}

void VideoSegmentEdits::setSelectedMaskAmount(double amount, bool live) {
  setMaskField(
      [&](VideoMask& mask) {
        if (std::isfinite(amount)) mask.amount = std::clamp(amount, 0.0, 1.0);
      },
      !live);
}

void VideoSegmentEdits::setSelectedMaskRect(QRectF rect, bool live) {
  setMaskField([&](VideoMask& mask) { mask.rect = VideoMask::normalizedRect(rect); }, !live);
}

}  // namespace pictavo
