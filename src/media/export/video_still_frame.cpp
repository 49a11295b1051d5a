#include "media/export/video_still_frame.h"

#include "capture/engine/recording/events/recording_events.h"
#include "foundation/image/image_encoder.h"
#include "foundation/l10n/l10n.h"
#include "media/export/movie_reader.h"
#include "media/export/video_bubble_camera.h"
#include "media/export/video_edit_export.h"
#include "media/export/video_export_captions.h"
#include "media/scene/video_scene_renderer.h"

#include <algorithm>
#include <cmath>

namespace pictavo::VideoExport {

std::expected<QImage, PlatformError> renderStill(const std::filesystem::path& source, const VideoEdit& edit,
                                                 std::shared_ptr<const RecordingEvents> events,
                                                 VideoResolution resolution, VideoCodec codec, int framesPerSecond,
                                                 double time) {
  auto opened = MovieReader::open(source);
  if (!opened) return std::unexpected(toPlatformError(opened.error()));
  MovieReader& reader = **opened;
  const VideoFileInfo& info = reader.info();
  if (!events && VideoEditExport::usesRecordedEvents(edit))
    if (auto loaded = RecordingEvents::load(source.parent_path() / RecordingEvents::fileName))
      events = std::make_shared<const RecordingEvents>(std::move(*loaded));
  const VideoColorRange range = info.isHDR ? VideoColorRange::toneMapped : VideoColorRange::standard;
  const VideoSceneRenderer renderer(edit, {events, nullptr, range, VideoExportCaptions::load(source, edit, info.duration),
                                           info.pixelSize, info.duration});
  VideoExportSettings sizing;
  sizing.resolution = resolution;
  sizing.codec = codec;
  const QSizeF pixels = sizing.pixelSize(renderer.canvasSize());
  const QSize size(int(pixels.width()), int(pixels.height()));

  const double step = 1.0 / std::max(std::isfinite(info.framesPerSecond) ? info.framesPerSecond : 0.0, 1.0);
  const double chosen = std::isfinite(time) ? std::max(0.0, std::min(info.duration - step, time)) : 0.0;
  // Half a frame ahead: the frame nearest the moment, not the one before it.
  auto frame = reader.frame(chosen + step / 2);
  if (!frame || frame->image.isNull())
    return std::unexpected(
        toPlatformError(VideoExportError::failed(L10n::localized(QStringLiteral("The recording couldn't be read.")))));
  QImage picture = frame->image;
  if (!reader.orientation().isIdentity()) picture = picture.transformed(reader.orientation());

  if (renderer.isPassThrough()) {
    if (picture.width() > size.width() || picture.height() > size.height())
      picture = picture.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return picture;
  }
  const double frameDuration = 1.0 / (framesPerSecond < 2 ? 1 : framesPerSecond);
  std::optional<QImage> cameraPicture;
  if (renderer.bubble())
    if (auto camera = VideoBubbleCamera::open(source, events.get())) cameraPicture = camera->picture(chosen);
  QImage rendered = renderer.render(picture, cameraPicture, chosen, size, frameDuration, 8);
  if (rendered.isNull()) return std::unexpected(ImageEncoder::imageUnavailable());
  return rendered;
}

}  // namespace pictavo::VideoExport
