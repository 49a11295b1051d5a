#pragma once

#include "media/scene/video_scene_renderer.h"
#include "media/scene/video_time_map.h"

#include <QImage>
#include <QTransform>

#include <memory>
#include <mutex>
#include <optional>

namespace pictavo {

// The frame source of an edited recording's playback or export: the current renderer (swappable at any time),
// the time map from output to source time, the recorded frames' orientation and the motion-blur budget.
class VideoSceneSource {
 public:
  VideoSceneSource(std::shared_ptr<const VideoSceneRenderer> renderer, VideoTimeMap timeMap, QTransform orientation,
                   int samples);

  void setRenderer(std::shared_ptr<const VideoSceneRenderer> renderer);
  std::shared_ptr<const VideoSceneRenderer> renderer() const;
  void setFrameDuration(double seconds);
  double frameDuration() const;

  // The pixels of an opaque recorded frame of `picture` pixels that `frame` reads at an output second (see
  // VideoSceneRenderer::pictureRegion): all of a turned one.
  QRect pictureRegion(QSize picture, double outputTime, QSize size) const;
  // One finished frame from a decoded recorded frame at an output second.
  QImage frame(const QImage& recorded, const std::optional<QImage>& camera, double outputTime, QSize size,
               VideoSceneRenderer::FrameAlpha alpha = VideoSceneRenderer::FrameAlpha::unknown) const;
  // The same frame for a preview shown at `display` pixels (the renderer's preview size, never larger), blurred
  // over the source's frame duration and sample count, or over the ones given (a paused still).
  QImage preview(const QImage& recorded, const std::optional<QImage>& camera, double outputTime, QSize display,
                 VideoSceneRenderer::FrameAlpha alpha = VideoSceneRenderer::FrameAlpha::unknown) const;
  QImage preview(const QImage& recorded, const std::optional<QImage>& camera, double outputTime, QSize display,
                 double frameDuration, int samples,
                 VideoSceneRenderer::FrameAlpha alpha = VideoSceneRenderer::FrameAlpha::unknown) const;
  // A recorded frame turned upright.
  QImage oriented(const QImage& recorded) const;

 private:
  // What a caller's word on a recorded frame's alpha is worth once the frame is turned upright.
  VideoSceneRenderer::FrameAlpha orientedAlpha(VideoSceneRenderer::FrameAlpha alpha) const;

  mutable std::mutex lock_;
  std::shared_ptr<const VideoSceneRenderer> renderer_;
  double frameDuration_ = 0;
  const VideoTimeMap timeMap_;
  const QTransform orientation_;
  const int samples_;
};

}  // namespace pictavo
