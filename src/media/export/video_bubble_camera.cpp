#include "media/export/video_bubble_camera.h"

#include "media/export/camera_recording.h"
#include "media/export/video_bubble_frames.h"

namespace pictavo {

std::unique_ptr<VideoBubbleCamera> VideoBubbleCamera::open(const std::filesystem::path& recording,
                                                           const RecordingEvents* events) {
  const auto camera = CameraRecording::lookUp(recording, events);
  if (!camera) return nullptr;
  auto frames = VideoBubbleFrames::open(camera->file);
  if (!frames) return nullptr;
  std::unique_ptr<VideoBubbleCamera> made(new VideoBubbleCamera);
  made->frames_ = std::move(frames);
  made->start_ = camera->start;
  made->duration_ = camera->duration;
  return made;
}

VideoBubbleCamera::~VideoBubbleCamera() = default;

std::optional<QImage> VideoBubbleCamera::picture(double sourceTime) {
  // The camera's footage starts `start_` seconds into the recording, as the movie export lays it out.
  const double at = sourceTime - start_;
  if (!(at >= 0 && at <= duration_)) return std::nullopt;
  return frames_->image(at);
}

void VideoBubbleCamera::cancel() { frames_->cancel(); }

}  // namespace pictavo
