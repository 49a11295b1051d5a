#include "media/scene/video_auto_edits.h"

#include "capture/engine/recording/events/recording_events.h"

#include <algorithm>
#include <cmath>

namespace pictavo::VideoAutoEdits {

namespace {

constexpr double groupGap = 2.5;
constexpr double leadIn = 0.25;
constexpr double holdAfter = 1.6;
constexpr double shortestAutomaticZoom = 2.4;
constexpr double clickMargin = 0.02;

double releaseOf(const RecordingEvents::Click& click) { return std::max(click.t, click.end.value_or(click.t)); }

}  // namespace

std::vector<VideoZoom> zoomsFromClicks(const RecordingEvents& events, VideoZoomMotion motion, double duration) {
  const double width = events.source.frame.width, height = events.source.frame.height;
  if (!(width > 0) || !(height > 0) || !(duration > 0.5)) return {};
  std::vector<RecordingEvents::Click> clicks;
  for (const auto& click : events.clicks) {
    const double x = click.x / width, y = click.y / height;
    if (std::isfinite(click.t) && click.t >= 0 && click.t <= duration && x >= -clickMargin && x <= 1 + clickMargin &&
        y >= -clickMargin && y <= 1 + clickMargin)
      clicks.push_back(click);
  }
  std::ranges::stable_sort(clicks, {}, &RecordingEvents::Click::t);

  const double ramp = rampDuration(motion);
  const bool followsPointer = events.cursor.size() >= 2;
  std::vector<VideoZoom> zooms;
  for (std::size_t first = 0; first < clicks.size();) {
    std::size_t last = first;
    while (last + 1 < clicks.size() && clicks[last + 1].t <= releaseOf(clicks[last]) + groupGap) ++last;
    const double start = std::max(0.0, clicks[first].t - ramp - leadIn);
    const double end = std::min(std::max(releaseOf(clicks[last]) + holdAfter, start + shortestAutomaticZoom), duration);
    double minX = INFINITY, maxX = -INFINITY, minY = INFINITY, maxY = -INFINITY, sumX = 0, sumY = 0;
    for (std::size_t i = first; i <= last; ++i) {
      const double x = clicks[i].x / width, y = clicks[i].y / height;
      minX = std::min(minX, x), maxX = std::max(maxX, x), minY = std::min(minY, y), maxY = std::max(maxY, y);
      sumX += x, sumY += y;
    }
    const double spread = std::max(maxX - minX, maxY - minY);
    const double scale = std::clamp(0.7 / (spread + 0.16), VideoZoom::minimumScale, 1.6);
    if (!zooms.empty() && zooms.back().end >= start) {
      zooms.back().end = end;
      zooms.back().scale = std::min(zooms.back().scale, scale);
    } else {
      const double count = static_cast<double>(last - first + 1);
      VideoZoom zoom{.start = start, .end = end, .scale = scale, .isAutomatic = true};
      if (!followsPointer) zoom.focus = QPointF(sumX / count, sumY / count);
      zooms.push_back(zoom);
    }
    first = last + 1;
  }
  return VideoZoom::normalized(zooms, duration);
}

std::vector<VideoSpeed> speedUpTyping(const VideoEdit& edit, const RecordingEvents& events, double duration) {
  std::vector<VideoSourceRange> runs;
  for (const auto& run : events.typing)
    if (std::isfinite(run.t) && std::isfinite(run.end) && run.end >= run.t) runs.push_back({run.t, run.end});
  std::ranges::stable_sort(runs, {}, &VideoSourceRange::lower);
  std::vector<VideoSourceRange> merged;
  for (const VideoSourceRange& run : runs) {
    if (!merged.empty() && run.lower - merged.back().upper < 1.0)
      merged.back().upper = std::max(merged.back().upper, run.upper);
    else
      merged.push_back(run);
  }
  const VideoSourceRange kept = edit.keptRange(duration);
  std::vector<VideoSourceRange> occupied;
  for (const VideoSpeed& speed : edit.speeds) occupied.push_back({speed.start, speed.end});
  for (const VideoCut& cut : edit.cuts) occupied.push_back({cut.start, cut.end});
  std::vector<VideoSpeed> out;
  for (const VideoSourceRange& run : merged) {
    const double s = std::max(run.lower, kept.lower), e = std::min(run.upper, kept.upper);
    if (!(e - s > 2.0)) continue;
    if (std::ranges::any_of(occupied, [&](const VideoSourceRange& r) { return e > r.lower && r.upper > s; })) continue;
    out.push_back(VideoSpeed{.start = s, .end = e, .rate = VideoSpeed::defaultRate});
  }
  return out;
}

}  // namespace pictavo::VideoAutoEdits
