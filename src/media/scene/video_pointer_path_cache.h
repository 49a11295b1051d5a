#pragma once

#include "media/scene/video_pointer_path.h"
#include "media/scene/video_pointer_shapes.h"

#include <deque>
#include <map>
#include <memory>
#include <mutex>

namespace pictavo {

// The few pointer paths one open recording needs and its pointer shapes, shared by the editor and its render
// threads. Paths are built outside the lock, so two threads that miss at once may both build; the later store
// wins. The shapes (the recorded pointer pictures, decoded) are made once, on first use.
class VideoPointerPathCache {
 public:
  static constexpr std::size_t capacity = 4;

  VideoPointerPathCache(std::shared_ptr<const RecordingEvents> events, double duration);

  // Nothing when the events give no path or the smoothing is not finite.
  std::shared_ptr<const VideoPointerPath> path(double smoothing);
  // Empty shapes without events.
  std::shared_ptr<const VideoPointerShapes> shapes();

 private:
  const std::shared_ptr<const RecordingEvents> events_;
  const double duration_;
  std::mutex lock_;
  std::map<long, std::shared_ptr<const VideoPointerPath>> paths_;
  std::deque<long> order_;  // keys in the order first stored, oldest first
  std::shared_ptr<const VideoPointerShapes> shapes_;
};

}  // namespace pictavo
