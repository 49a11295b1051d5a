#include "media/scene/video_time_map.h"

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
  outputEnds.reserve(parts.size());
  for (std::size_t i = 0; i < parts.size(); ++i) {
    duration += (parts[i].upper - parts[i].lower) / rates[i];
    outputEnds.push_back(duration);
  }
}

double VideoTimeMap::outputTime(double source) const {
  // The first part reaching the moment; a NaN moment reaches none.
  const auto part = std::ranges::partition_point(parts, [source](const VideoSourceRange& p) { return !(p.upper >= source); });
  if (part == parts.end()) return duration;
  const auto i = static_cast<std::size_t>(part - parts.begin());
  return (i ? outputEnds[i - 1] : 0.0) + std::max(0.0, source - part->lower) / rates[i];
}

double VideoTimeMap::sourceTime(double output) const {
  const auto end = std::ranges::partition_point(outputEnds, [output](double e) { return !(e > output); });
  if (end == outputEnds.end()) return parts.empty() ? 0 : parts.back().upper;
  const auto i = static_cast<std::size_t>(end - outputEnds.begin());
  return parts[i].lower + std::max(0.0, output - (i ? outputEnds[i - 1] : 0.0)) * rates[i];
}

double VideoTimeMap::rate(double source) const {
  const auto part = std::ranges::partition_point(parts, [source](const VideoSourceRange& p) { return !(p.upper >= source); });
  if (part == parts.end() || !(part->lower <= source)) return 1;
  return std::max(rates[static_cast<std::size_t>(part - parts.begin())], 1.0);
}

}  // namespace pictavo
