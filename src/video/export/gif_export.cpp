#include "video/export/gif_export.h"

#include "capture/engine/recording/events/recording_events.h"
#include "foundation/l10n/l10n.h"
#include "platform/files/file_ops.h"
#include "video/export/gif_assembler.h"
#include "video/export/gif_frame_encoder.h"
#include "video/export/gif_frame_plan.h"
#include "video/export/movie_frame_cursor.h"
#include "video/export/movie_reader.h"
#include "video/export/video_bubble_camera.h"
#include "video/export/video_edit_export.h"
#include "video/scene/video_scene_renderer.h"

#include <QThreadPool>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

namespace pictavo::VideoExport {
namespace {

using EncodedFrame = std::pair<int, std::expected<GIFAssembler::Frame, VideoExportError>>;

// Frames the encoders have finished, in the order they finished.
class GIFEncodedFrames {
 public:
  void push(EncodedFrame frame) {
    {
      std::lock_guard guard(lock_);
      done_.push_back(std::move(frame));
    }
    ready_.notify_one();
  }
  EncodedFrame next() {
    std::unique_lock guard(lock_);
    ready_.wait(guard, [this] { return !done_.empty(); });
    EncodedFrame frame = std::move(done_.front());
    done_.pop_front();
    return frame;
  }

 private:
  std::mutex lock_;
  std::condition_variable ready_;
  std::deque<EncodedFrame> done_;
};

// Appends encoded frames strictly in index order, holding those that finish early.
class GIFFrameOrder {
 public:
  GIFFrameOrder(const GIFFramePlan& plan, const std::function<void(double)>& progress)
      : plan_(plan), progress_(progress) {}

  std::expected<void, VideoExportError> collect(int index, GIFAssembler::Frame frame) {
    pending_.emplace(index, std::move(frame));
    for (auto next = pending_.find(nextToWrite_); next != pending_.end(); next = pending_.find(nextToWrite_)) {
      const GIFAssembler::Frame ready = std::move(next->second);
      pending_.erase(next);
      if (!assembler_.started()) assembler_.start(ready.width, ready.height);
      if (!assembler_.add(ready.gif, plan_.delay(nextToWrite_))) return std::unexpected(gifWriteFailure());
      ++nextToWrite_;
      if (progress_) progress_(double(nextToWrite_) / plan_.frameCount * 0.95);
    }
    return {};
  }
  const GIFAssembler& assembler() const { return assembler_; }

 private:
  const GIFFramePlan& plan_;
  const std::function<void(double)>& progress_;
  GIFAssembler assembler_;
  std::map<int, GIFAssembler::Frame> pending_;
  int nextToWrite_ = 0;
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

std::expected<void, VideoExportError> runGIF(const std::filesystem::path& source, const VideoEdit& edit,
                                             std::shared_ptr<const RecordingEvents> events, int framesPerSecond,
                                             VideoResolution resolution, const std::filesystem::path& output,
                                             VideoExportTask& task, const std::function<void(double)>& progress) {
  auto opened = MovieReader::open(source);
  if (!opened) return std::unexpected(opened.error());
  MovieReader& reader = **opened;
  const VideoFileInfo& info = reader.info();
  const QSizeF oriented = info.pixelSize;
  if (!events && VideoEditExport::usesRecordedEvents(edit))
    if (auto loaded = RecordingEvents::load(source.parent_path() / RecordingEvents::fileName))
      events = std::make_shared<const RecordingEvents>(std::move(*loaded));
  // A GIF never keeps HDR. Burnt-in captions are not drawn here: their loader lives above the export.
  const VideoColorRange range = info.isHDR ? VideoColorRange::toneMapped : VideoColorRange::standard;
  const VideoSceneRenderer renderer(edit, {events, nullptr, range, nullptr, oriented, info.duration});
  VideoExportSettings sizing;
  sizing.format = RecordingFormat::gif;
  sizing.resolution = resolution;
  sizing.codec = VideoCodec::h264;
  const QSizeF pixels = sizing.pixelSize(renderer.canvasSize());
  const QSize size(int(pixels.width()), int(pixels.height()));
  const GIFFramePlan plan = GIFFramePlan::make(renderer.timeMap().duration, framesPerSecond);
  const bool passThrough = renderer.isPassThrough();
  const QSize decoded = passThrough ? size : decodingSize(renderer, edit, oriented, size);
  // Half a recorded frame ahead, so the frame nearest each moment is taken rather than the one before it.
  const double nearest = 0.5 / std::max(info.framesPerSecond, 1.0);
  const int workers = GIFFramePlan::encodingWorkers(int(std::thread::hardware_concurrency()));
  std::shared_ptr<VideoBubbleCamera> camera;
  if (renderer.bubble() && !passThrough) camera = VideoBubbleCamera::open(source, events.get());
  if (camera) task.onCancel([camera] { camera->cancel(); });

  QThreadPool encoders;
  encoders.setMaxThreadCount(workers);
  GIFEncodedFrames finished;
  GIFFrameOrder order(plan, progress);
  int inFlight = 0;
  std::optional<VideoExportError> failure;
  const auto collectOne = [&] {
    auto [index, frame] = finished.next();
    --inFlight;
    if (failure) return;
    if (!frame) failure = frame.error();
    else if (auto added = order.collect(index, std::move(*frame)); !added) failure = added.error();
  };
  MovieFrameCursor cursor(reader);
  QImage last;
  for (int i = 0; i < plan.frameCount && !failure; ++i) {
    if (task.isCancelled()) {
      failure = VideoExportError::cancelled();
      break;
    }
    const double t = renderer.timeMap().sourceTime(plan.outputTime(i));
    if (auto frame = cursor.at(t + nearest); frame && !frame->image.isNull()) {
      last = frame->image;
      if (!reader.orientation().isIdentity()) last = last.transformed(reader.orientation());
    }
    // A decoder that gives out part-way leaves the last picture standing.
    if (last.isNull()) {
      failure = VideoExportError::failed(L10n::localized(QStringLiteral("The recording couldn't be read.")));
      break;
    }
    QImage picture = last.size() == decoded ? last
                                            : last.scaled(decoded, passThrough ? Qt::IgnoreAspectRatio : Qt::KeepAspectRatio,
                                                          Qt::SmoothTransformation);
    if (!passThrough)
      picture = renderer.render(picture, camera ? camera->picture(t) : std::nullopt, t, size,
                                1.0 / plan.framesPerSecond, 8);
    if (picture.isNull()) {
      failure = gifWriteFailure();
      break;
    }
    while (inFlight >= workers && !failure) collectOne();
    if (failure) break;
    ++inFlight;
    encoders.start([&finished, i, picture = std::move(picture)] { finished.push({i, encodeGIFFrame(picture)}); });
  }
  while (inFlight > 0) collectOne();
  encoders.waitForDone();
  if (failure) return std::unexpected(*failure);
  if (task.isCancelled()) return std::unexpected(VideoExportError::cancelled());
  if (progress) progress(1.0);
  const GIFAssembler::Bytes file = order.assembler().finished();
  auto written = FileOps::writeAtomically(
      output, std::span(reinterpret_cast<const std::byte*>(file.data()), file.size()));
  if (!written) return std::unexpected(VideoExportError::failed(QString::fromStdString(written.error().message())));
  return {};
}

}  // namespace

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
