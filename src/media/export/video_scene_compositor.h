#pragma once

#include "media/export/video_export_error.h"
#include "media/export/video_scene_source.h"
#include "media/scene/video_hdr.h"
#include "platform/dispatch/dispatch_queue.h"

#include <QImage>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace pictavo {

// Draws the frames a reader of an edited composition asks for, one at a time in request order on its own queue.
// Cancelling ends every request already queued as cancelled, at the cost of one counter.
class VideoSceneCompositor {
 public:
  struct Request {
    std::shared_ptr<VideoSceneSource> scene;
    QImage recorded;                // empty: the reader gave no frame
    std::optional<QImage> camera;
    double outputTime = 0;
    QSize size;
    VideoColorTags sourceTags;
    std::function<void(QImage frame, VideoColorTags tags)> finished;
    std::function<void()> cancelled;
    std::function<void(VideoExportError)> failed;
  };

  explicit VideoSceneCompositor(VideoColorRange range);
  ~VideoSceneCompositor();

  VideoColorRange colorRange() const { return range_; }
  void start(Request request);
  void cancelAll();

 private:
  void run(std::uint64_t generation, Request request);

  const VideoColorRange range_;
  mutable std::mutex lock_;
  std::uint64_t generation_ = 0;
  std::unique_ptr<DispatchQueue> queue_;
};

}  // namespace pictavo
