#include "media/export/video_scene_source.h"

#include <QPainter>

namespace pictavo {

VideoSceneSource::VideoSceneSource(std::shared_ptr<const VideoSceneRenderer> renderer, VideoTimeMap timeMap,
                                   QTransform orientation, int samples)
    : renderer_(std::move(renderer)), timeMap_(std::move(timeMap)), orientation_(orientation), samples_(samples) {}

void VideoSceneSource::setRenderer(std::shared_ptr<const VideoSceneRenderer> renderer) {
  std::lock_guard guard(lock_);
  renderer_ = std::move(renderer);
}

std::shared_ptr<const VideoSceneRenderer> VideoSceneSource::renderer() const {
  std::lock_guard guard(lock_);
  return renderer_;
}

void VideoSceneSource::setFrameDuration(double seconds) {
  std::lock_guard guard(lock_);
  frameDuration_ = seconds;
}

double VideoSceneSource::frameDuration() const {
  std::lock_guard guard(lock_);
  return frameDuration_;
}

QImage VideoSceneSource::frame(const QImage& recorded, const std::optional<QImage>& camera, double outputTime,
                               QSize size, VideoSceneRenderer::FrameAlpha alpha) const {
  const auto renderer = this->renderer();
  if (!renderer) return {};
  return renderer->render(oriented(recorded), camera, timeMap_.sourceTime(outputTime), size, frameDuration(), samples_,
                          orientedAlpha(alpha));
}

QRect VideoSceneSource::pictureRegion(QSize picture, double outputTime, QSize size) const {
  const auto renderer = this->renderer();
  if (!renderer || !orientation_.isIdentity()) return QRect(QPoint(0, 0), picture);
  return renderer->pictureRegion(picture, timeMap_.sourceTime(outputTime), size, frameDuration(), samples_);
}

QImage VideoSceneSource::preview(const QImage& recorded, const std::optional<QImage>& camera, double outputTime,
                                 QSize display, VideoSceneRenderer::FrameAlpha alpha) const {
  return preview(recorded, camera, outputTime, display, frameDuration(), samples_, alpha);
}

QImage VideoSceneSource::preview(const QImage& recorded, const std::optional<QImage>& camera, double outputTime,
                                 QSize display, double frameDuration, int samples,
                                 VideoSceneRenderer::FrameAlpha alpha) const {
  const auto renderer = this->renderer();
  if (!renderer) return {};
  return renderer->preview(oriented(recorded), camera, timeMap_.sourceTime(outputTime), display, frameDuration,
                           samples, orientedAlpha(alpha));
}

// Turned, the picture is one made anew, whose pixels are looked at.
VideoSceneRenderer::FrameAlpha VideoSceneSource::orientedAlpha(VideoSceneRenderer::FrameAlpha alpha) const {
  return orientation_.isIdentity() ? alpha : VideoSceneRenderer::FrameAlpha::unknown;
}

QImage VideoSceneSource::oriented(const QImage& recorded) const {
  if (orientation_.isIdentity()) return recorded;
  return recorded.transformed(orientation_, Qt::SmoothTransformation);
}

}  // namespace pictavo
