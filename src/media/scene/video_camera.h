#pragma once

#include "media/scene/video_edit_ranges.h"
#include "media/scene/video_pointer_path.h"
#include "media/scene/video_time_map.h"

#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace pictavo {

// What the zoom camera shows at a moment: the magnification and the normalised point it centres on.
struct VideoCameraState {
  double scale = 1;
  QPointF focus{0.5, 0.5};
  bool operator==(const VideoCameraState&) const = default;
};

// The edit's zooms as a camera: magnification keys in output time and, for zooms that follow the pointer, an
// aim path precomputed at 60 Hz so that a frame needs only lookups. Immutable once built.
class VideoCamera {
 public:
  struct Key {
    double time = 0;  // output seconds
    double scale = 1;
    std::size_t zoom = 0;  // index into zooms()
    bool operator==(const Key&) const = default;
  };

  // `zooms` are normalised already; without a time map output time is source time.
  VideoCamera(std::vector<VideoZoom> zooms, std::shared_ptr<const VideoPointerPath> pointer,
              std::optional<VideoTimeMap> timeMap, VideoZoomMotion motion);

  const std::vector<VideoZoom>& zooms() const { return zooms_; }
  const std::vector<Key>& keys() const { return keys_; }

  VideoCameraState state(double t) const;
  // How far the zoom has come in at a source moment, 0...1, in the logarithm of the scale.
  double zoomAmount(double t) const;
  QPointF aim(std::size_t zoom, double t) const;

  // The visible window of a magnification centred as near `focus` as the picture allows.
  static QRectF visibleRect(double scale, QPointF focus);
  // Where that window sits within the room it can move in, per axis 0...1.
  static QPointF panFraction(double scale, QPointF focus);

 private:
  double outputTime(double t) const { return timeMap_ ? timeMap_->outputTime(t) : t; }
  // The keys around an output moment strictly inside the keyed span.
  std::pair<const Key*, const Key*> keysAround(double u) const;

  std::vector<VideoZoom> zooms_;
  std::vector<Key> keys_;
  std::shared_ptr<const VideoPointerPath> pointer_;
  std::optional<VideoTimeMap> timeMap_;
  std::map<std::size_t, std::vector<QPointF>> aims_;
};

}  // namespace pictavo
