// One step of a drag turned into new times for a segment: snapping, neighbour bounds, minimum lengths, and the
// report to the editor. The view's own list follows the pointer at once so that the drag can be drawn.
#include "video/timeline/video_timeline_view.h"

#include <algorithm>

namespace pictavo {
namespace {

using Kind = TimelineDrag::Kind;

enum class Edge { move, start, end };

Edge edgeOf(Kind kind) {
  switch (kind) {
    case Kind::zoomStart: case Kind::cutStart: case Kind::speedStart: case Kind::hideStart: case Kind::maskStart:
    case Kind::captionStart:
      return Edge::start;
    case Kind::zoomEnd: case Kind::cutEnd: case Kind::speedEnd: case Kind::hideEnd: case Kind::maskEnd:
    case Kind::captionEnd:
      return Edge::end;
    default:
      return Edge::move;
  }
}

}  // namespace

// The edit rules, with access to the view's snapping and fields.
struct VideoTimelineView::DragRules {
  VideoTimelineView& view;
  std::vector<double> targets;

  std::optional<double> snap(double time) const { return view.snapped(time, targets); }

  // A move keeps the length; whichever edge snaps nearer decides, the start edge on a tie.
  double movedStart(double candidate, double length) {
    const std::optional<double> sS = snap(candidate), sE = snap(candidate + length);
    if (sS && (!sE || std::abs(*sE - (candidate + length)) >= std::abs(*sS - candidate))) {
      view.snapGuide_ = *sS;
      return *sS;
    }
    if (sE) {
      view.snapGuide_ = *sE;
      return *sE - length;
    }
    return candidate;
  }

  double snappedEdge(double time) {
    if (const std::optional<double> s = snap(time)) {
      view.snapGuide_ = *s;
      return *s;
    }
    return time;
  }

  std::pair<double, double> apply(Edge edge, double time, double grab, double minimumLength, double curStart,
                                  double curEnd, double lower, double upper) {
    switch (edge) {
      case Edge::move: {
        const double length = curEnd - curStart;
        const double s = std::min(std::max(movedStart(time - grab, length), lower), upper - length);
        return {s, s + length};
      }
      case Edge::start: {
        const double s = std::min(std::max(snappedEdge(time), lower), curEnd - minimumLength);
        return {s, curEnd};
      }
      case Edge::end: {
        const double e = std::max(std::min(snappedEdge(time), upper), curStart + minimumLength);
        return {curStart, e};
      }
    }
    return {curStart, curEnd};
  }

  // Zooms, cuts, speed-ups and pointer hides: bounded by the nearest neighbours of the same kind on each side.
  template <class Segment>
  bool updateBounded(std::vector<Segment>& list, const QUuid& id, Edge edge, double time, double grab,
                     double minimumLength) {
    const auto found = std::ranges::find(list, id, &Segment::id);
    if (found == list.end()) return false;
    const Segment cur = *found;
    double lower = 0, upper = view.duration_;
    for (const Segment& other : list) {
      if (other.id == cur.id) continue;
      if (other.end <= cur.start + 0.0001) lower = std::max(lower, other.end);
      if (other.start >= cur.end - 0.0001) upper = std::min(upper, other.start);
    }
    const auto [s, e] = apply(edge, time, grab, minimumLength, cur.start, cur.end, lower, upper);
    found->start = s;
    found->end = e;
    return true;
  }
};

void VideoTimelineView::updateSegmentDrag(const Drag& drag, bool final, double time) {
  const Edge edge = edgeOf(drag.kind);
  const auto changedFrom = [this](const auto& before, const auto& after) {
    if (before == after) return;
    update();
    refreshAccessibilityElements();
  };
  switch (drag.kind) {
    case Kind::zoomMove: case Kind::zoomStart: case Kind::zoomEnd: {
      DragRules rules{*this, snapTargets(true, drag.id)};
      const std::vector<VideoZoom> before = zooms_;
      if (!rules.updateBounded(zooms_, drag.id, edge, time, drag.grab, VideoZoom::minimumLength)) return;
      changedFrom(before, zooms_);
      if (onZooms) onZooms(zooms_, final);
      return;
    }
    case Kind::cutMove: case Kind::cutStart: case Kind::cutEnd: {
      DragRules rules{*this, snapTargets(true, {}, {}, {}, {}, drag.id)};
      const std::vector<VideoCut> before = cuts_;
      if (!rules.updateBounded(cuts_, drag.id, edge, time, drag.grab, VideoCut::minimumLength)) return;
      changedFrom(before, cuts_);
      // The player shows the frame at the edge being dragged.
      if (!final && edge != Edge::move && onScrub) {
        const VideoCut& cut = *std::ranges::find(cuts_, drag.id, &VideoCut::id);
        onScrub(edge == Edge::start ? cut.start : cut.end);
      }
      if (onCuts) onCuts(cuts_, final);
      return;
    }
    case Kind::speedMove: case Kind::speedStart: case Kind::speedEnd: {
      DragRules rules{*this, snapTargets(true, {}, drag.id)};
      const std::vector<VideoSpeed> before = speeds_;
      if (!rules.updateBounded(speeds_, drag.id, edge, time, drag.grab, VideoSpeed::minimumLength)) return;
      changedFrom(before, speeds_);
      if (onSpeeds) onSpeeds(speeds_, final);
      return;
    }
    case Kind::hideMove: case Kind::hideStart: case Kind::hideEnd: {
      DragRules rules{*this, snapTargets(true, {}, {}, {}, drag.id)};
      const std::vector<VideoPointerHide> before = pointerHides_;
      if (!rules.updateBounded(pointerHides_, drag.id, edge, time, drag.grab, VideoPointerHide::minimumLength))
        return;
      changedFrom(before, pointerHides_);
      if (onPointerHides) onPointerHides(pointerHides_, final);
      return;
    }
    case Kind::maskMove: case Kind::maskStart: case Kind::maskEnd: {
      // Masks may overlap: only the recording's ends stop them.
      std::vector<VideoMask> list = masks_;
      const auto found = std::ranges::find(list, drag.id, &VideoMask::id);
      if (found == list.end()) return;
      DragRules rules{*this, snapTargets(true, {}, {}, drag.id)};
      const auto [s, e] =
          rules.apply(edge, time, drag.grab, VideoMask::minimumDuration, found->start, found->end, 0, duration_);
      found->start = s;
      found->end = e;
      setMasks(list);
      if (onMasks) onMasks(masks_, final);
      return;
    }
    default:
      return;
  }
}

void VideoTimelineView::updateCaptionDrag(const Drag& drag, bool final, double time) {
  const auto count = std::int64_t(captionLines().size());
  if (drag.index < 0 || drag.index >= count) return;
  const auto i = std::size_t(drag.index);
  const double previousEnd = i > 0 ? captionLines()[i - 1].end : 0;
  const double nextStart = drag.index + 1 < count ? captionLines()[i + 1].start : duration_;
  if (nextStart - previousEnd < 0.1) return;
  DragRules rules{*this, snapTargets(true, {}, {}, {}, {}, {}, drag.index)};
  const CaptionLine line = captionLines()[i];
  double s = line.start, e0 = line.end;
  switch (edgeOf(drag.kind)) {
    case Edge::move: {
      const double length = line.end - line.start;
      const double chosen = rules.movedStart(time - drag.grab, length);
      s = std::min(std::max(chosen, previousEnd), std::max(previousEnd, nextStart - length));
      e0 = s + length;
      break;
    }
    case Edge::start:
      s = std::max(std::min(std::max(rules.snappedEdge(time), previousEnd), line.end - 0.1), previousEnd);
      break;
    case Edge::end:
      e0 = std::max(std::min(rules.snappedEdge(time), nextStart), line.start + 0.1);
      s = std::max(line.start, previousEnd);
      break;
  }
  // At least 0.1 s long and between its neighbours; a line longer than its gap ends at the next line.
  const double newStart = std::min(s, nextStart - 0.1);
  const double newEnd = std::min(std::max(e0, newStart + 0.1), nextStart);
  // The line moves here until the editor stores it: the shared lines are copied once per drag, not per step.
  if (captionLines_ != draggedCaptionLines_) {
    draggedCaptionLines_ = std::make_shared<std::vector<CaptionLine>>(*captionLines_);
    captionLines_ = draggedCaptionLines_;
  }
  (*draggedCaptionLines_)[i].start = newStart;
  (*draggedCaptionLines_)[i].end = newEnd;
  if (!(captionLines()[i] == line)) {
    update();
    refreshAccessibilityElements();
  }
  if (onCaptionTimes) onCaptionTimes(int(i), newStart, newEnd, final);
}

void VideoTimelineView::updateCutRange(bool final, double from, double to) {
  double lower = 0, upper = duration_;
  for (const VideoCut& cut : cuts_) {
    if (cut.end <= from + 0.0001) lower = std::max(lower, cut.end);
    if (cut.start >= from - 0.0001) upper = std::min(upper, cut.start);
  }
  const double t = std::min(std::max(to, lower), upper);
  VideoCut cut;
  cut.id = pendingCut_ ? pendingCut_->id : QUuid::createUuid();
  cut.start = std::min(t, from);
  cut.end = std::max(t, from);
  if (!final) {
    pendingCut_ = cut;
    update();
    if (onScrub) onScrub(t);
    return;
  }
  pendingCut_.reset();
  update();
  if (cut.end - cut.start < VideoCut::minimumLength) return;
  std::vector<VideoCut> cuts = cuts_;
  cuts.push_back(cut);
  if (onCuts) onCuts(cuts, true);
  if (onSelectCut) onSelectCut(cut.id);
}

}  // namespace pictavo
