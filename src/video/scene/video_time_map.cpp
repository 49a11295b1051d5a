#include "video/scene/video_time_map.h"

#include <algorithm>

namespace pictavo {

VideoTimeMap::VideoTimeMap(const VideoEdit& edit, double sourceDuration) {
  const VideoSourceRange kept = edit.keptRange(sourceDuration);
  std::vector<VideoSourceRange> keptParts;
  double cursor = kept.lower;
  for (const VideoSourceRange& cut : edit.normalizedCuts(kept)) {
    if (cut.lower - cursor >= tolerance) keptParts.push_back({cursor, cut.lower});
    cursor = std::max(cursor, cut.upper);
  }
  if (kept.upper - cursor >= tolerance)
    keptParts.push_back({cursor, kept.upper});
  else if (keptParts.empty())
    keptParts.push_back({kept.lower, std::min(kept.lower + tolerance, kept.upper)});

  const std::vector<VideoSpeed> speeds = VideoSpeed::normalized(edit.speeds, sourceDuration);
  auto add = [this](double lower, double upper, double rate) {
    parts.push_back({lower, upper});
    rates.push_back(rate);
  };
  for (const auto [lo, hi] : keptParts) {
    double c = lo;
    for (const VideoSpeed& speed : speeds) {
      if (speed.end <= c || speed.start >= hi) continue;
      double a = speed.start >= c ? speed.start : c;
      double b = speed.end < hi ? speed.end : hi;
      if (a - c < tolerance) a = c;
      if (hi - b < tolerance) b = hi;
      if (b - a < tolerance) continue;
      if (a > c) add(c, a, 1.0);
      add(a, b, speed.rate);
      c = b;
    }
    if (hi > c) {
      if (hi - c < tolerance && !parts.empty() && parts.back().upper == c)
        parts.back().upper = hi;
      else
        add(c, hi, 1.0);
    }
  }
  for (std::size_t i = 0; i < parts.size(); ++i) duration += (parts[i].upper - parts[i].lower) / rates[i];
}

double VideoTimeMap::outputTime(double source) const {
  double acc = 0;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (parts[i].upper >= source) return acc + std::max(0.0, source - parts[i].lower) / rates[i];
    acc += (parts[i].upper - parts[i].lower) / rates[i];
  }
  return duration;
}

double VideoTimeMap::sourceTime(double output) const {
  double p0 = 0;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const double p1 = p0 + (parts[i].upper - parts[i].lower) / rates[i];
    if (p1 > output) return parts[i].lower + std::max(0.0, output - p0) * rates[i];
    p0 = p1;
  }
  return parts.empty() ? 0 : parts.back().upper;
}

double VideoTimeMap::rate(double source) const {
  for (std::size_t i = 0; i < parts.size(); ++i)
    if (parts[i].lower <= source && source <= parts[i].upper) return std::max(rates[i], 1.0);
  return 1;
}

}  // namespace pictavo
