#include "media/export/video_scene_compositor.h"

#include "foundation/l10n/l10n.h"

namespace pictavo {

VideoSceneCompositor::VideoSceneCompositor(VideoColorRange range)
    : range_(range), queue_(std::make_unique<DispatchQueue>(QStringLiteral("Orbeni.VideoScene.render"))) {}

VideoSceneCompositor::~VideoSceneCompositor() {
  // Requests still queued end as cancelled, and the queue's thread ends before the members its work uses go.
  cancelAll();
  queue_.reset();
}

void VideoSceneCompositor::start(Request request) {
  std::uint64_t generation;
  {
    std::lock_guard guard(lock_);
    generation = generation_;
  }
  queue_->async([this, generation, request = std::move(request)]() mutable { run(generation, std::move(request)); });
}

void VideoSceneCompositor::cancelAll() {
  std::lock_guard guard(lock_);
  ++generation_;
}

void VideoSceneCompositor::run(std::uint64_t generation, Request request) {
  {
    std::lock_guard guard(lock_);
    if (generation != generation_) {
      if (request.cancelled) request.cancelled();
      return;
    }
  }
  if (!request.scene || request.recorded.isNull() || request.size.isEmpty()) {
    if (request.failed) request.failed(VideoExportError::failed(L10n::localized(QStringLiteral("The video couldn't be written."))));
    return;
  }
  QImage frame = request.scene->frame(request.recorded, request.camera, request.outputTime, request.size);
  if (request.finished) request.finished(std::move(frame), VideoHDR::tagged(request.sourceTags, range_));
}

}  // namespace pictavo
