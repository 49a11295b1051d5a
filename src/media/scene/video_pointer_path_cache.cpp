#include "media/scene/video_pointer_path_cache.h"

#include "capture/engine/recording/events/recording_events.h"

#include <cmath>

namespace pictavo {

VideoPointerPathCache::VideoPointerPathCache(std::shared_ptr<const RecordingEvents> events, double duration)
    : events_(std::move(events)), duration_(duration) {}

std::shared_ptr<const VideoPointerPath> VideoPointerPathCache::path(double smoothing) {
  if (!std::isfinite(smoothing) || !events_) return nullptr;
  const long key = std::lround(smoothing * 10000);
  {
    std::lock_guard guard(lock_);
    if (const auto found = paths_.find(key); found != paths_.end()) return found->second;
  }
  auto built = VideoPointerPath::make(*events_, duration_, smoothing);
  if (!built) return nullptr;
  auto path = std::make_shared<const VideoPointerPath>(std::move(*built));
  std::lock_guard guard(lock_);
  if (!paths_.contains(key)) order_.push_back(key);
  paths_[key] = path;
  while (order_.size() > capacity) {
    paths_.erase(order_.front());
    order_.pop_front();
  }
  return path;
}

std::shared_ptr<const VideoPointerShapes> VideoPointerPathCache::shapes() {
  std::lock_guard guard(lock_);
  if (!shapes_)
    shapes_ = events_ ? std::make_shared<const VideoPointerShapes>(*events_) : std::make_shared<const VideoPointerShapes>();
  return shapes_;
}

}  // namespace pictavo
