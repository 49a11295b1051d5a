#pragma once

#include <QPointF>
#include <QRectF>

#include <optional>
#include <vector>

namespace pictavo {

struct RecordingEvents;

// One recorded pointer sample: source seconds and points from the recorded area's top left.
struct VideoPointerSample {
  double t = 0;
  double x = 0;
  double y = 0;
  bool operator==(const VideoPointerSample&) const = default;
};

// A calm pointer position for any moment: the recorded samples resampled to 60 Hz, smoothed without lag and
// pinned onto the clicks. Points are normalised to the source picture with the origin at the top left.
struct VideoPointerPath {
  static constexpr double frameRate = 60;

  std::vector<QPointF> points;  // point i is the position at i / 60 s
  std::vector<VideoPointerSample> samples;  // the samples used, after thinning

  // Nothing without samples, without a source frame or without a positive finite duration. A smoothing of at
  // most 0.001 s leaves the resampled points as they are.
  static std::optional<VideoPointerPath> make(const RecordingEvents& events, double duration, double smoothing);

  QPointF position(double t) const;
  // Re-expressed inside a normalised crop; unchanged for the unit rectangle or an empty crop.
  VideoPointerPath relative(const QRectF& crop) const;
};

}  // namespace pictavo
