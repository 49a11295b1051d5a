#pragma once

#include "media/scene/video_edit.h"

#include <vector>

namespace pictavo {

// What survives an edit's trim, cuts and speed-ups, and how fast it plays: the one mapping between source and
// output seconds.
struct VideoTimeMap {
  static constexpr double tolerance = 0.01;

  std::vector<VideoSourceRange> parts;  // increasing, not overlapping; never empty once built
  std::vector<double> rates;            // one per part
  double duration = 0;                  // output seconds
  std::vector<double> outputEnds;       // output seconds at the end of each part, for bisection

  VideoTimeMap() = default;
  VideoTimeMap(const VideoEdit& edit, double sourceDuration);

  bool operator==(const VideoTimeMap&) const = default;

  // A moment in a cut maps to where the next kept part begins; before the kept range to 0, after it to the
  // duration.
  double outputTime(double source) const;
  // An output moment at the end of a part maps to the start of the next one.
  double sourceTime(double output) const;
  // The playback rate of the part holding a source moment; 1 outside every part.
  double rate(double source) const;
};

}  // namespace pictavo
