#include "media/export/gif_export.h"

#include "capture/engine/recording/events/recording_events.h"
#include "foundation/files/disk_space.h"
#include "foundation/l10n/l10n.h"
#include "media/export/frame_pipeline.h"
#include "media/export/gif_assembler.h"
#include "media/export/gif_frame_encoder.h"
#include "media/export/gif_frame_plan.h"
#include "media/export/movie_frame_cursor.h"
#include "media/export/movie_reader.h"
#include "media/export/video_bubble_camera.h"
#include "media/export/video_edit_export.h"
#include "media/export/video_export_captions.h"
#include "media/scene/scene_raster.h"
#include "media/scene/video_scene_renderer.h"
#include "platform/dispatch/usable_cores.h"
#include "platform/files/file_ops.h"

#include <algorithm>
#include <cerrno>
#include <cmath>

namespace pictavo::VideoExport {
namespace {

// A decoded picture, sized for the scene, at its source moment.
struct GIFDecoded {
  QImage picture;
  std::optional<QImage> camera;
  double t = 0;
};

// The most of the source picture any frame needs: the output's content box, times the largest zoom, never more
// than the source itself.
QSize decodingSize(const VideoSceneRenderer& renderer, const VideoEdit& edit, QSizeF oriented, QSize output) {
  const QRectF content = renderer.layout(output).first.content;
  const QSizeF shown = edit.croppedSize(oriented);
  const double sx = content.width() / std::max(shown.width(), 1.0);
  const double sy = shown.height() >= 1 ? content.height() / shown.height() : content.height();
  double zoom = 1;
  for (const auto& key : renderer.camera().zooms()) zoom = std::max(zoom, key.scale);
  const double s = std::min(std::max(sx, sy) * zoom, 1.0);
  return QSize(int(std::ceil(s * oriented.width())), int(std::ceil(s * oriented.height())));
}

// What every frame of one GIF is made from: the movie, the edit's renderer, the output and decoding sizes.
struct GIFScene {
  std::unique_ptr<MovieReader> reader;
  std::unique_ptr<const VideoSceneRenderer> renderer;
  QSize size;
  QSize decoded;
  bool passThrough = false;
  double nearest = 0;
  std::shared_ptr<VideoBubbleCamera> camera;
  QImage last;  // the picture standing when the decoder gives out part-way

  // The picture at output second `outputTime`, sized for the scene; nothing when the movie gave none at all.
  std::optional<GIFDecoded> decode(MovieFrameCursor& cursor, double outputTime) {
    const double t = renderer->timeMap().sourceTime(outputTime);
    if (auto frame = cursor.at(t + nearest); frame && !frame->image.isNull()) {
      last = frame->image;
      if (!reader->orientation().isIdentity()) last = last.transformed(reader->orientation());
    }
    if (last.isNull()) return std::nullopt;
    QImage picture = last.size() == decoded ? last
                                            : last.scaled(decoded, passThrough ? Qt::IgnoreAspectRatio : Qt::KeepAspectRatio,
                                                          Qt::SmoothTransformation);
    return GIFDecoded{std::move(picture), camera ? camera->picture(t) : std::nullopt, t};
  }

  QImage draw(GIFDecoded& in, int framesPerSecond) const {
    return passThrough ? std::move(in.picture) : renderer->render(in.picture, in.camera, in.t, size, 1.0 / framesPerSecond, 8);
  }
};

std::expected<std::unique_ptr<GIFScene>, VideoExportError> openScene(const std::filesystem::path& source,
                                                                     const VideoEdit& edit,
                                                                     std::shared_ptr<const RecordingEvents> events,
                                                                     VideoResolution resolution) {
  auto opened = MovieReader::open(source);
  if (!opened) return std::unexpected(opened.error());
  auto scene = std::make_unique<GIFScene>();
  scene->reader = std::move(*opened);
  const VideoFileInfo& info = scene->reader->info();
  const QSizeF oriented = info.pixelSize;
  if (!events && VideoEditExport::usesRecordedEvents(edit))
    if (auto loaded = RecordingEvents::load(source.parent_path() / RecordingEvents::fileName))
      events = std::make_shared<const RecordingEvents>(std::move(*loaded));
  // A GIF never keeps HDR.
  const VideoColorRange range = info.isHDR ? VideoColorRange::toneMapped : VideoColorRange::standard;
  scene->renderer = std::make_unique<const VideoSceneRenderer>(
      edit, VideoSceneRenderer::Source{events, nullptr, range, VideoExportCaptions::load(source, edit, info.duration),
                                       oriented, info.duration});
  VideoExportSettings sizing;
  sizing.format = RecordingFormat::gif;
  sizing.resolution = resolution;
  sizing.codec = VideoCodec::h264;
  const QSizeF pixels = sizing.pixelSize(scene->renderer->canvasSize());
  scene->size = QSize(int(pixels.width()), int(pixels.height()));
  scene->passThrough = scene->renderer->isPassThrough();
  scene->decoded = scene->passThrough ? scene->size : decodingSize(*scene->renderer, edit, oriented, scene->size);
  // Half a recorded frame ahead, so the frame nearest each moment is taken rather than the one before it.
  scene->nearest = 0.5 / std::max(info.framesPerSecond, 1.0);
  if (scene->renderer->bubble() && !scene->passThrough) scene->camera = VideoBubbleCamera::open(source, events.get());
  return scene;
}

VideoExportError unreadable() {
  return VideoExportError::failed(L10n::localized(QStringLiteral("The recording couldn't be read.")));
}

std::expected<void, VideoExportError> runGIF(const std::filesystem::path& source, const VideoEdit& edit,
                                             std::shared_ptr<const RecordingEvents> events, int framesPerSecond,
                                             VideoResolution resolution, const std::filesystem::path& output,
                                             VideoExportTask& task, const std::function<void(double)>& progress) {
  auto opened = openScene(source, edit, std::move(events), resolution);
  if (!opened) return std::unexpected(opened.error());
  GIFScene& scene = **opened;
  const GIFFramePlan plan = GIFFramePlan::make(scene.renderer->timeMap().duration, framesPerSecond);
  const QSize size = scene.size;
  // Counted as the movie export counts them: the cores this process may run on. Each drawing thread renders its
  // frame as well as encoding it, so one more than the encoders: the renderer's own thread.
  const int workers = GIFFramePlan::encodingWorkers(usableCores()) + 1;
  if (const auto camera = scene.camera) task.onCancel([camera] { camera->cancel(); });

  std::optional<VideoExportError> decodeFailure;  // written by the pipeline's decoder, read once it stopped
  MovieFrameCursor cursor(*scene.reader);
  int next = 0;
  auto decode = [&]() -> std::optional<GIFDecoded> {
    if (next >= plan.frameCount) return std::nullopt;
    if (task.isCancelled()) {
      decodeFailure = VideoExportError::cancelled();
      return std::nullopt;
    }
    auto decoded = scene.decode(cursor, plan.outputTime(next++));
    if (!decoded) decodeFailure = unreadable();
    return decoded;
  };
  // Each drawing thread also quantises its frame: `workers` frames are quantised at once.
  auto draw = [&](GIFDecoded& in) -> std::expected<GIFAssembler::Frame, VideoExportError> {
    QImage picture = scene.draw(in, plan.framesPerSecond);
    if (picture.isNull()) return std::unexpected(gifWriteFailure());
    return encodeGIFFrame(picture);
  };
  using Frames = FramePipeline<GIFDecoded, std::expected<GIFAssembler::Frame, VideoExportError>>;
  auto frames = std::make_shared<Frames>(
      Frames::Limits{workers, std::size_t(2 * workers), std::size_t(size.width()) * std::size_t(size.height()) * 4},
      decode, draw);
  task.onCancel([frames] { frames->abort(); });

  GIFAssembler assembler;
  std::optional<VideoExportError> failure;
  for (int i = 0; !failure; ++i) {
    auto frame = frames->take();
    if (!frame) break;
    if (!*frame) {
      failure = frame->error();
      break;
    }
    if (!assembler.started()) assembler.start((*frame)->width, (*frame)->height);
    if (!assembler.add((*frame)->gif, plan.delay(i))) failure = gifWriteFailure();
    else if (progress) progress(double(i + 1) / plan.frameCount * 0.95);
  }
  frames->stop();
  if (!failure) failure = decodeFailure;
  if (failure) return std::unexpected(*failure);
  if (task.isCancelled()) return std::unexpected(VideoExportError::cancelled());
  if (progress) progress(1.0);
  const GIFAssembler::Bytes file = assembler.finished();
  // What the frames take is known now, to the byte; the margin stays free, as for every other large write.
  const auto folder = output.parent_path();
  if (!DiskSpace::ensureAvailable(std::int64_t(file.size()), folder))
    return std::unexpected(VideoExportError::outOfSpace(folder));
  auto written = FileOps::writeAtomically(
      output, std::span(reinterpret_cast<const std::byte*>(file.data()), file.size()), FileOps::userFileMode());
  if (!written) {
    // The system's words would name the hidden file being written: a full disk has a notice of its own.
    const int code = written.error().code;
    if (code == ENOSPC || code == EDQUOT) return std::unexpected(VideoExportError::outOfSpace(folder));
    return std::unexpected(gifWriteFailure());
  }
  return {};
}

}  // namespace

std::expected<double, VideoExportError> sampleGIFBytesPerPixel(const std::filesystem::path& source,
                                                              const VideoEdit& edit,
                                                              const std::shared_ptr<const RecordingEvents>& events,
                                                              VideoResolution resolution, int samples) {
  auto opened = openScene(source, edit, events, resolution);
  if (!opened) return std::unexpected(opened.error());
  GIFScene& scene = **opened;
  const GIFFramePlan plan = GIFFramePlan::make(scene.renderer->timeMap().duration, GIFFramePlan::maximumFramesPerSecond);
  MovieFrameCursor cursor(*scene.reader);
  const double covered = std::min(plan.outputDuration, GIFFramePlan::maximumDuration);
  double bytes = 0;
  samples = std::max(samples, 1);
  for (int k = 0; k < samples; ++k) {
    auto decoded = scene.decode(cursor, plan.outputTime(int(std::floor((k + 0.5) / samples * covered * plan.framesPerSecond))));
    if (!decoded) return std::unexpected(unreadable());
    const QImage picture = scene.draw(*decoded, plan.framesPerSecond);
    if (picture.isNull()) return std::unexpected(gifWriteFailure());
    auto frame = encodeGIFFrame(picture);
    if (!frame) return std::unexpected(frame.error());
    bytes += double(frame->gif.size());
  }
  return bytes / samples / (double(scene.size.width()) * double(scene.size.height()));
}

std::expected<void, VideoExportError> writeGIF(const std::filesystem::path& source, const VideoEdit& edit,
                                               const std::shared_ptr<const RecordingEvents>& events,
                                               int framesPerSecond, VideoResolution resolution,
                                               const std::filesystem::path& output, VideoExportTask& task,
                                               const std::function<void(double)>& progress) {
  auto result = runGIF(source, edit, events, framesPerSecond, resolution, output, task, progress);
  // Requests cut short by a cancel fail in their own words; the user asked for the cancel.
  if (!result && task.isCancelled()) return std::unexpected(VideoExportError::cancelled());
  return result;
}

}  // namespace pictavo::VideoExport
