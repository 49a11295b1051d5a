#include "capture/delivery/quickpanel/quick_swipe.h"

#include <algorithm>
#include <cmath>

namespace pictavo {

void QuickSwipe::move(double dx, double now) {
  travel += dx * edge;
  samples.emplace_back(now, travel);
  std::erase_if(samples, [&](const auto& sample) { return sample.first < now - sampleWindow; });
}

double QuickSwipe::alpha() const { return 1 - std::min(0.6, 0.9 * std::abs(offset()) / std::max(width, 1.0)); }

std::optional<double> QuickSwipe::velocity() const {
  if (samples.size() < 2) return std::nullopt;
  const double span = samples.back().first - samples.front().first;
  if (span <= 0.004) return std::nullopt;
  return (samples.back().second - samples.front().second) / span;
}

QuickSwipe::Release QuickSwipe::release(bool cancelled, bool reducedMotion, bool compact) const {
  const std::optional<double> speed = velocity();
  const bool thrown = travel > width / 3 || (travel > 6 && speed && *speed > 500);
  Release out;
  if (cancelled || !thrown) {
    out.duration = reducedMotion ? 0 : 0.22;
    return out;
  }
  out.flyOut = true;
  out.targetOffset = (compact ? 272 : 336) * edge;
  if (reducedMotion) {
    out.duration = 0.12;
    return out;
  }
  const double distance = std::abs(out.targetOffset - offset());
  const double pace = speed && *speed > 1200 ? *speed : 1200;
  out.duration = std::clamp(distance / pace, 0.08, 0.25);
  return out;
}

ScrollBurst::Phase ScrollBurst::feed(double now) {
  const bool fresh = !last_ || now - *last_ > gap;
  last_ = now;
  return fresh ? Phase::began : Phase::changed;
}

bool ScrollBurst::endedBy(double now) {
  if (!last_ || now - *last_ < gap) return false;
  last_.reset();
  return true;
}

}  // namespace pictavo
