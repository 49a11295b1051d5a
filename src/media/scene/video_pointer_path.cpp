#include "media/scene/video_pointer_path.h"

#include "capture/engine/recording/events/recording_events.h"
#include "media/scene/video_edit_ranges.h"

#include <algorithm>
#include <cmath>
#include <ranges>

namespace pictavo {

namespace {

constexpr double frameTime = 1.0 / VideoPointerPath::frameRate;
constexpr double thinningDistance = 2;  // points
constexpr double longestBlendedGap = 0.1;
constexpr double clickLead = 0.12, clickTail = 0.08;

// A critically damped spring run over the points in the given direction, as a pass of its own.
template <typename Range>
std::vector<QPointF> springPass(const Range& targets, double omega) {
  const double x = omega * frameTime, k = 1 / (1 + x + 0.48 * x * x + 0.235 * x * x * x);
  std::vector<QPointF> out;
  out.reserve(std::size(targets));
  QPointF a = *std::begin(targets), v(0, 0);
  for (const QPointF& p : targets) {
    const QPointF temp = (v + omega * (a - p)) * frameTime;
    v = (v - omega * temp) * k;
    a = p + (a - p + temp) * k;
    out.push_back(a);
  }
  return out;
}

}  // namespace

std::optional<VideoPointerPath> VideoPointerPath::make(const RecordingEvents& events, double duration,
                                                       double smoothing) {
  std::vector<VideoPointerSample> sorted;
  sorted.reserve(events.cursor.size());
  for (const auto& s : events.cursor)
    if (std::isfinite(s.t) && std::isfinite(s.x) && std::isfinite(s.y)) sorted.push_back({s.t, s.x, s.y});
  std::ranges::stable_sort(sorted, {}, &VideoPointerSample::t);
  const double w = events.source.frame.width, h = events.source.frame.height;
  if (!(w > 0) || !(h > 0) || sorted.empty() || !std::isfinite(duration) || duration <= 0) return std::nullopt;

  VideoPointerPath path;
  for (const VideoPointerSample& s : sorted)
    if (path.samples.empty() ||
        std::hypot(s.x - path.samples.back().x, s.y - path.samples.back().y) >= thinningDistance)
      path.samples.push_back(s);

  const auto n = static_cast<std::size_t>(std::ceil(duration * frameRate));
  const std::vector<VideoPointerSample>& kept = path.samples;
  path.points.reserve(n + 1);
  std::size_t j = 0;
  for (std::size_t i = 0; i <= n; ++i) {
    const double tau = double(i) / frameRate;
    while (j + 1 < kept.size() && kept[j + 1].t <= tau) ++j;
    double x = kept[j].x, y = kept[j].y;
    if (tau > kept.front().t && j + 1 < kept.size()) {
      const double gap = kept[j + 1].t - kept[j].t;
      // A longer gap holds the pointer still rather than drifting across it.
      if (gap < longestBlendedGap) {
        const double f = (tau - kept[j].t) / std::max(gap, 0.0001);
        x += (kept[j + 1].x - x) * f;
        y += (kept[j + 1].y - y) * f;
      }
    }
    path.points.emplace_back(x / w, y / h);
  }

  if (smoothing > 0.001) {
    const double omega = 2 / smoothing;
    const std::vector<QPointF> forward = springPass(path.points, omega);
    const std::vector<QPointF> backward = springPass(std::ranges::reverse_view(path.points), omega);
    for (std::size_t i = 0; i <= n; ++i) path.points[i] = (forward[i] + backward[n - i]) / 2;
  }

  for (const auto& click : events.clicks) {
    if (!std::isfinite(click.t) || !std::isfinite(click.x) || !std::isfinite(click.y)) continue;
    const QPointF c(click.x / w, click.y / h);
    const double first = std::max(0.0, std::ceil((click.t - clickLead) * frameRate));
    const double last = std::min(double(n), std::floor((click.t + clickTail) * frameRate));
    for (double i = first; i <= last; ++i) {
      const double tau = i / frameRate;
      const double along = tau <= click.t ? (tau - click.t + clickLead) / clickLead : (click.t + clickTail - tau) / clickTail;
      const double weight = smootherstep(along);
      QPointF& p = path.points[static_cast<std::size_t>(i)];
      // Blended so that a full weight lands exactly on the click.
      p = p * (1 - weight) + c * weight;
    }
  }
  return path;
}

QPointF VideoPointerPath::position(double t) const {
  if (points.empty()) return {0.5, 0.5};
  const double u = std::isfinite(t) ? std::max(t, 0.0) * frameRate : 0;
  const double i = std::floor(u);
  if (i + 1 < double(points.size())) {
    const auto k = static_cast<std::size_t>(i);
    return points[k] + (points[k + 1] - points[k]) * (u - i);
  }
  return points.back();
}

VideoPointerPath VideoPointerPath::relative(const QRectF& crop) const {
  if (crop == QRectF(0, 0, 1, 1) || !(crop.width() > 0) || !(crop.height() > 0)) return *this;
  VideoPointerPath out;
  out.samples = samples;
  out.points.reserve(points.size());
  for (const QPointF& p : points)
    out.points.emplace_back((p.x() - crop.x()) / crop.width(), (p.y() - crop.y()) / crop.height());
  return out;
}

}  // namespace pictavo
