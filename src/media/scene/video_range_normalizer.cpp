#include "media/scene/video_edit_ranges.h"

#include <algorithm>
#include <cmath>

namespace pictavo {

namespace {

double finiteOrZero(double value) { return std::isfinite(value) ? std::max(value, 0.0) : 0.0; }

// The one range-list normaliser: sorted, inside the video, never overlapping, at least `minimum` long.
template <typename Member, typename Clamp>
std::vector<Member> normalizeRanges(const std::vector<Member>& items, double duration, double minimum, Clamp clamp) {
  const double d = finiteOrZero(duration);
  std::vector<Member> out;
  if (d < minimum) return out;
  std::vector<Member> sorted;
  sorted.reserve(items.size());
  for (const Member& item : items)
    if (std::isfinite(item.start) && std::isfinite(item.end)) sorted.push_back(item);
  std::ranges::stable_sort(sorted, {}, &Member::start);
  for (Member item : sorted) {
    double start = std::min(std::max(item.start, 0.0), d - minimum);
    if (!out.empty()) start = std::max(start, out.back().end);
    const double end = std::min(std::max(item.end, start + minimum), d);
    if (end - start < minimum - 0.0001) continue;
    item.start = start;
    item.end = end;
    clamp(item);
    out.push_back(std::move(item));
  }
  return out;
}

}  // namespace

std::vector<VideoZoom> VideoZoom::normalized(const std::vector<VideoZoom>& zooms, double duration) {
  return normalizeRanges(zooms, duration, minimumLength, [](VideoZoom& zoom) {
    zoom.scale = std::isfinite(zoom.scale) ? std::clamp(zoom.scale, minimumScale, maximumScale) : defaultScale;
    if (zoom.focus) {
      const QPointF f = *zoom.focus;
      if (!std::isfinite(f.x()) || !std::isfinite(f.y()))
        zoom.focus.reset();
      else
        zoom.focus = QPointF(std::clamp(f.x(), 0.0, 1.0), std::clamp(f.y(), 0.0, 1.0));
    }
  });
}

std::vector<VideoPointerHide> VideoPointerHide::normalized(const std::vector<VideoPointerHide>& hides,
                                                           double duration) {
  return normalizeRanges(hides, duration, minimumLength, [](VideoPointerHide&) {});
}

std::vector<VideoSpeed> VideoSpeed::normalized(const std::vector<VideoSpeed>& speeds, double duration) {
  return normalizeRanges(speeds, duration, minimumLength, [](VideoSpeed& speed) {
    speed.rate = std::isfinite(speed.rate) ? std::clamp(speed.rate, minimumRate, maximumRate) : defaultRate;
  });
}

}  // namespace pictavo
