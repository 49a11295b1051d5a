#include "media/scene/video_camera.h"

#include <algorithm>
#include <cmath>

namespace pictavo {

namespace {

constexpr double joinGap = 0.6;            // output seconds between zooms the camera moves straight across
constexpr double aimOmega = 4.444444444444445;  // a 0.45 s spring
constexpr double startMoving = 0.25, keepMoving = 0.15;  // of the visible window

QPointF clampedTo(QPointF p, double low, double high) {
  return {std::clamp(p.x(), low, high), std::clamp(p.y(), low, high)};
}

// The aim of a zoom that follows the pointer: it holds still until the pointer leaves a quarter of the window,
// then springs after it (in output time) until it is close again.
std::vector<QPointF> aimPath(const VideoZoom& zoom, double arrival, const VideoPointerPath& pointer,
                             const std::optional<VideoTimeMap>& timeMap) {
  const double window = 1 / std::max(zoom.scale, 1.0), half = window / 2;
  QPointF aim = clampedTo(pointer.position(arrival), half, 1 - half), target = aim, velocity(0, 0);
  bool moving = false;
  const double count = std::ceil((zoom.end - zoom.start) * VideoPointerPath::frameRate);
  std::vector<QPointF> out;
  if (!(count >= 0)) return out;
  out.reserve(static_cast<std::size_t>(count) + 1);
  for (double i = 0; i <= count; ++i) {
    const double tau = zoom.start + i / VideoPointerPath::frameRate;
    if (tau > arrival) {
      const QPointF p = pointer.position(tau);
      const double d = std::max(std::abs(p.x() - aim.x()), std::abs(p.y() - aim.y())) / window;
      if (moving) {
        target = clampedTo(p, half, 1 - half);
        moving = d >= keepMoving;
      } else if (d > startMoving) {
        target = clampedTo(p, half, 1 - half);
        moving = true;
      }
      const double dt = (1 / VideoPointerPath::frameRate) / (timeMap ? timeMap->rate(tau) : 1.0);
      const double x = aimOmega * dt, k = 1 / (1 + x + 0.48 * x * x + 0.235 * x * x * x);
      const QPointF temp = dt * (velocity + aimOmega * (aim - target));
      velocity = (velocity - aimOmega * temp) * k;
      aim = target + (aim - target + temp) * k;
    }
    out.push_back(aim);
  }
  return out;
}

}  // namespace

VideoCamera::VideoCamera(std::vector<VideoZoom> zooms, std::shared_ptr<const VideoPointerPath> pointer,
                         std::optional<VideoTimeMap> timeMap, VideoZoomMotion motion)
    : zooms_(std::move(zooms)), pointer_(std::move(pointer)), timeMap_(std::move(timeMap)) {
  std::ranges::stable_sort(zooms_, {}, &VideoZoom::start);
  struct Kept {
    std::size_t index;
    double s0, e0;
  };
  std::vector<Kept> kept;
  for (std::size_t i = 0; i < zooms_.size(); ++i) {
    const double s0 = outputTime(zooms_[i].start), e0 = outputTime(zooms_[i].end);
    if (e0 - s0 >= 0.01) kept.push_back({i, s0, e0});
  }
  for (std::size_t k = 0; k < kept.size(); ++k) {
    const auto [index, s0, e0] = kept[k];
    const VideoZoom& zoom = zooms_[index];
    const double ramp = std::min((e0 - s0) / 2.5, rampDuration(zoom.motion.value_or(motion)));
    const bool joinedBefore = k > 0 && s0 - kept[k - 1].e0 < joinGap;
    const bool joinedAfter = k + 1 < kept.size() && kept[k + 1].s0 - e0 < joinGap;
    if (!joinedBefore) keys_.push_back({s0, 1.0, index});
    keys_.push_back({s0 + ramp, zoom.scale, index});
    keys_.push_back({e0 - ramp, zoom.scale, index});
    if (!joinedAfter) keys_.push_back({e0, 1.0, index});
    if (!zoom.focus && pointer_) {
      const double arrival = timeMap_ ? timeMap_->sourceTime(s0 + ramp) : s0 + ramp;
      aims_[index] = aimPath(zoom, arrival, *pointer_, timeMap_);
    }
  }
}

std::pair<const VideoCamera::Key*, const VideoCamera::Key*> VideoCamera::keysAround(double u) const {
  if (keys_.empty() || !(u > keys_.front().time) || !(u < keys_.back().time)) return {nullptr, nullptr};
  const auto after = std::ranges::upper_bound(keys_, u, {}, &Key::time);
  const Key* k1 = &*std::prev(after);
  return {k1, after == keys_.end() ? k1 : &*after};
}

VideoCameraState VideoCamera::state(double t) const {
  const auto [k1, k2] = keysAround(outputTime(t));
  if (!k1) return {};
  const double u = outputTime(t);
  const double e = k2->time > k1->time ? smootherstep((u - k1->time) / (k2->time - k1->time)) : 1;
  const double a = std::log(std::max(k1->scale, 1.0)), b = std::log(std::max(k2->scale, 1.0));
  const QPointF f1 = aim(k1->zoom, t);
  const QPointF focus = k1->zoom == k2->zoom ? f1 : f1 + e * (aim(k2->zoom, t) - f1);
  return {std::exp(a + (b - a) * e), focus};
}

double VideoCamera::zoomAmount(double t) const {
  const auto [k1, k2] = keysAround(outputTime(t));
  if (!k1) return 0;
  if (k1->scale > 1.0001 && k2->scale > 1.0001) return 1;
  const double most = std::max(k1->scale, k2->scale);
  if (most <= 1.0001) return 0;
  return std::clamp(std::log(std::max(state(t).scale, 1.0)) / std::log(most), 0.0, 1.0);
}

QPointF VideoCamera::aim(std::size_t zoom, double t) const {
  QPointF out(0.5, 0.5);
  if (const auto found = aims_.find(zoom); found != aims_.end() && !found->second.empty()) {
    const std::vector<QPointF>& aims = found->second;
    const double u = std::max(0.0, t - zooms_[zoom].start) * VideoPointerPath::frameRate;
    const double i = std::floor(u);
    if (i + 1 < double(aims.size())) {
      const auto k = static_cast<std::size_t>(i);
      out = aims[k] + (aims[k + 1] - aims[k]) * (u - i);
    } else {
      out = aims.back();
    }
  } else if (zoom < zooms_.size() && zooms_[zoom].focus) {
    out = *zooms_[zoom].focus;
  } else if (pointer_) {
    out = pointer_->position(t);
  }
  return clampedTo(out, 0, 1);
}

QRectF VideoCamera::visibleRect(double scale, QPointF focus) {
  const double v = 1 / std::max(scale, 1.0);
  auto origin = [v](double f) { return std::min(1 - v, std::max(f - v / 2, 0.0)); };
  return {origin(focus.x()), origin(focus.y()), v, v};
}

QPointF VideoCamera::panFraction(double scale, QPointF focus) {
  const QRectF visible = visibleRect(scale, focus);
  const double room = 1 - visible.width();
  if (room <= 0.000001) return focus;
  return {visible.x() / room, visible.y() / room};
}

}  // namespace pictavo
