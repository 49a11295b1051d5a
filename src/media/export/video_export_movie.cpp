// The movie writer: recorded frames are decoded on one thread, drawn through the scene on a pool of threads and
// encoded in order on another, the mixed sound encoded on a third; bounded queues between them keep memory flat
// and pace the decoder.
#include "capture/engine/recording/events/recording_events.h"
#include "capture/engine/recording/recording_writer.h"
#include "foundation/l10n/l10n.h"
#include "media/export/camera_recording.h"
#include "media/export/frame_pipeline.h"
#include "media/export/movie_encoder.h"
#include "media/export/movie_frame_cursor.h"
#include "media/export/movie_reader.h"
#include "media/export/sample_pump.h"
#include "media/export/video_audio_gain.h"
#include "media/export/video_audio_mixdown.h"
#include "media/export/video_click_sound.h"
#include "media/export/video_edit_composition.h"
#include "media/export/video_edit_export.h"
#include "media/export/video_export.h"
#include "media/export/video_export_captions.h"
#include "media/export/video_scene_source.h"
#include "media/export/voice_preparation.h"
#include "media/scene/frame_buffer_pool.h"
#include "platform/dispatch/usable_cores.h"
#include "platform/paths/app_paths.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <algorithm>
#include <cmath>
#include <mutex>

namespace pictavo::VideoExport {

namespace {

// A decoded frame's picture, made by the first drawing thread that needs it: a frame shown at several output
// moments (a slowed part, a higher frame rate) is converted once.
struct DecodedPicture {
  std::shared_ptr<const AVFrame> planes;
  std::once_flag made;
  QImage picture;
  QRect region;  // of `picture`, the pixels made: what its first moment reads
};

struct ExportDecoded {
  std::int64_t index = 0;
  double time = 0;  // output seconds
  QImage recorded;
  bool opaque = false;  // `recorded`, by the decoder's format
  std::shared_ptr<const AVFrame> planes;  // in place of `recorded`, for a movie written as it was read
  std::shared_ptr<DecodedPicture> toDraw;  // in place of `recorded`, converted where it is drawn
  std::optional<QImage> camera;
};

struct ExportDrawn {
  std::int64_t index = 0;
  double time = 0;  // output seconds
  // Converted for the encoder on the drawing thread: the one thread that appends in order only encodes.
  std::expected<MovieEncoder::Picture, VideoExportError> picture;
};

// A drawing thread a core (the decoder and the thread that feeds the encoder mostly wait): the encoder's threads, four
// a core, share the cores with them, and with one fewer the blurred frames of a zoom's ramp, several times an
// ordinary one each, held the encoder up while cores stood idle. A drawing thread that gets ahead waits on the bound.
int drawingThreads() { return std::min(usableCores(), 6); }

struct ExportErrors {
  std::mutex lock;
  std::optional<VideoExportError> reader, writer;
  void setWriter(const VideoExportError& error) {
    std::lock_guard guard(lock);
    if (!writer) writer = error;
  }
};

constexpr std::size_t audioChunkFrames = 4800;

// The rate a movie "at the recording's own rate" follows: the one its events say it was made at when the export
// offers it, since a loaded machine that kept fewer frames leaves the file's average lower; the file's otherwise.
// Read here, on the export's thread: the events of a long recording take a while to read.
double recordedRate(const std::filesystem::path& source, const RecordingEvents* events,
                    const VideoExportSettings& settings, const VideoFileInfo& info) {
  if (settings.framesPerSecond != VideoExportSettings::recordedFrameRate) return info.framesPerSecond;
  const std::optional<int> recorded =
      events ? std::optional(events->framesPerSecond)
             : RecordingEvents::recordedFrameRate(source.parent_path() / RecordingEvents::fileName);
  if (recorded && std::ranges::find(VideoExportSettings::frameRates, *recorded) != std::end(VideoExportSettings::frameRates))
    return *recorded;
  return info.framesPerSecond;
}

}  // namespace

std::expected<void, VideoExportError> writeMovie(const std::filesystem::path& source, const VideoEdit& requested,
                                                 Events givenEvents, const VideoExportSettings& settings,
                                                 const std::filesystem::path& output, VideoExportTask& task,
                                                 const std::function<void(double)>& progress) {
  auto opened = MovieReader::open(source);
  if (!opened) return std::unexpected(opened.error());
  std::shared_ptr<MovieReader> reader = std::move(*opened);
  const VideoFileInfo info = reader->info();
  const double duration = info.duration;
  const VideoEdit edit = VideoEditExport::normalized(requested, duration);
  const auto& roles = info.audioRoles;
  const VideoColorRange range = VideoHDR::colorRange(info.isHDR, settings.keepsHDR);
  const VideoTimeMap map(edit, duration);
  if (task.isCancelled()) return std::unexpected(VideoExportError::cancelled());

  auto voice = VoicePreparation::prepare(source, edit, roles, task);
  if (!voice) return std::unexpected(voice.error());
  std::vector<VideoAudioMixdown::TrackSource> trackSources;
  bool replaced = false;
  for (std::size_t i = 0; i < roles.size(); ++i) {
    if (voice->voice && !replaced && roles[i] == RecordingAudioRole::microphone) {
      trackSources.push_back({*voice->voice, 0});
      replaced = true;
    } else {
      trackSources.push_back({source, int(i)});
    }
  }

  Events events = givenEvents;
  if (!events && VideoEditExport::usesRecordedEvents(edit))
    if (auto loaded = RecordingEvents::load(source.parent_path() / RecordingEvents::fileName))
      events = std::make_shared<const RecordingEvents>(std::move(*loaded));

  VideoEditComposition::Inputs inputs;
  inputs.audioRoles = roles;
  inputs.includes = [&edit](RecordingAudioRole role) { return !VideoEditExport::mutes(edit, role); };
  std::optional<VideoClickSound::Track> clickSound;
  if (edit.clickSounds && events && !events->clicks.empty()) {
    clickSound = VideoClickSound::load();
    if (clickSound) {
      std::vector<double> times;
      for (const auto& click : events->clicks) times.push_back(click.t);
      inputs.clicks = std::make_pair(std::int64_t(clickSound->samples.size()), std::move(times));
    }
  }
  std::optional<CameraRecording> camera;
  if (edit.bubble && edit.bubble->shows) camera = CameraRecording::lookUp(source, events.get());
  if (camera) inputs.camera = std::make_pair(camera->start, camera->duration);
  auto made = VideoEditComposition::make(inputs, map);
  if (!made) return std::unexpected(made.error());
  const VideoEditComposition composition = std::move(*made);
  // Sound of the voice and the system, where the composition lists them (trackSources follow the recording).
  std::vector<VideoAudioMixdown::TrackSource> compositionSources;
  for (const auto& track : composition.audio) compositionSources.push_back(trackSources[std::size_t(track.sourceTrack)]);

  const QSizeF oriented = info.pixelSize;
  auto renderer = std::make_shared<const VideoSceneRenderer>(
      edit, VideoSceneRenderer::Source{events, nullptr, range, VideoExportCaptions::load(source, edit, duration), oriented,
                                       duration});
  VideoExportSettings sizing = settings;
  sizing.format = RecordingFormat::video;
  sizing.codec = range == VideoColorRange::hdr ? VideoCodec::hevc : settings.codec;
  const QSizeF pixels = sizing.pixelSize(renderer->canvasSize());
  const QSize size(int(pixels.width()), int(pixels.height()));
  const int fps = VideoEditComposition::frameRate(settings.frameRateFor(recordedRate(source, events.get(), settings, info)));
  const bool hasAudio = !composition.audio.empty() || composition.clicks.has_value();
  const bool passThrough = renderer->isPassThrough();
  MovieEncoderSettings encoding{size, fps, RecordingWriter::exportBitRate(fps, settings.quality, sizing.codec, size.width(), size.height()),
                                sizing.codec, range, hasAudio};
  encoding.evenFrames = passThrough;
  auto encoderMade = MovieEncoder::open(output, encoding);
  if (!encoderMade) return std::unexpected(encoderMade.error());
  std::shared_ptr<MovieEncoder> encoder = std::move(*encoderMade);

  // Nothing drawn, turned or scaled: the decoder's pictures go to the encoder as they are. Otherwise each drawing
  // thread makes the picture it draws from, in a buffer of its own.
  const bool adopts = passThrough && reader->orientation().isIdentity() && range == VideoColorRange::standard;
  if (adopts) reader->keepPlanes(size);
  else reader->keepPlanesToDraw();
  auto scene = std::make_shared<VideoSceneSource>(renderer, map, reader->orientation(),
                                                  VideoSceneRenderer::defaultSampleLimit);
  VideoEditComposition::prepare(*scene, fps);
  std::shared_ptr<MovieReader> cameraReader;
  if (camera && composition.camera)
    if (auto cameraOpened = MovieReader::open(camera->file)) cameraReader = std::move(*cameraOpened);

  const double outputDuration = std::max(composition.duration(), 0.01);
  const auto frameCount = std::max<std::int64_t>(1, std::int64_t(std::ceil(composition.duration() * fps - 1e-6)));
  auto errors = std::make_shared<ExportErrors>();
  auto group = std::make_shared<SamplePumpGroup>();
  task.onCancel([group] { group->finishAll(); });
  auto sharedTask = std::shared_ptr<VideoExportTask>(&task, [](VideoExportTask*) {});

  // Decoding: the recorded frame (and camera frame) shown at each output frame's moment.
  auto cursor = std::make_shared<MovieFrameCursor>(*reader);
  auto cameraCursor = cameraReader ? std::make_shared<MovieFrameCursor>(*cameraReader) : nullptr;
  std::int64_t nextIndex = 0;
  MovieReader::Frame lastRecorded;
  std::shared_ptr<DecodedPicture> lastToDraw;
  auto decode = [&]() -> std::optional<ExportDecoded> {
    if (nextIndex >= frameCount) return std::nullopt;
    ExportDecoded out;
    out.index = nextIndex++;
    out.time = double(out.index) / fps;
    if (auto frame = cursor->at(map.sourceTime(out.time))) lastRecorded = std::move(*frame);
    // A decoder that fails part-way leaves the last picture standing rather than a black frame.
    if (lastRecorded.image.isNull() && !lastRecorded.planes) {
      std::lock_guard guard(errors->lock);
      errors->reader = VideoExportError::failed(L10n::localized(QStringLiteral("The recording couldn't be read.")));
      return std::nullopt;
    }
    out.recorded = lastRecorded.image;
    out.opaque = lastRecorded.opaque;
    if (lastRecorded.planes && !adopts) {
      if (!lastToDraw || lastToDraw->planes != lastRecorded.planes) {
        lastToDraw = std::make_shared<DecodedPicture>();
        lastToDraw->planes = lastRecorded.planes;
      }
      out.toDraw = lastToDraw;
    } else {
      out.planes = lastRecorded.planes;
    }
    if (cameraCursor)
      if (auto at = composition.cameraTime(out.time))
        if (auto frame = cameraCursor->at(*at)) out.camera = frame->image;
    return out;
  };
  // Drawing, on a pool of threads ahead of the encoder.
  const QTransform orientation = reader->orientation();
  const int workers = drawingThreads();
  auto pictures = std::make_shared<FrameBufferPool>(std::size_t(workers));
  auto draw = [=](ExportDecoded& sample) {
    if (sample.planes) return ExportDrawn{sample.index, sample.time, encoder->adopt(*sample.planes)};
    QImage frame = sample.recorded;
    if (const auto& shared = sample.toDraw) {
      // Only what the frame reads: a zoomed frame leaves most of the picture unseen.
      const QSize whole(shared->planes->width, shared->planes->height);
      const QRect region = passThrough ? QRect(QPoint(0, 0), whole) : scene->pictureRegion(whole, sample.time, size);
      std::call_once(shared->made, [&] {
        shared->picture = MovieReader::picture(*shared->planes, *pictures, region);
        shared->region = region;
      });
      // Another moment of the same picture that reads more has one of its own.
      frame = shared->region.contains(region) ? shared->picture : MovieReader::picture(*shared->planes, *pictures);
      // Without memory for the picture the encoder refuses the null frame.
      if (frame.isNull()) return ExportDrawn{sample.index, sample.time, encoder->convert(frame)};
    }
    if (!passThrough)
      frame = scene->frame(frame, sample.camera, sample.time, size,
                           VideoSceneRenderer::alphaOf(sample.opaque));
    else if (!orientation.isIdentity()) frame = frame.transformed(orientation, Qt::SmoothTransformation);
    return ExportDrawn{sample.index, sample.time, encoder->convert(frame)};
  };
  // The pipeline's decoder uses this run's locals: it is stopped once the pumps are done, before they go.
  auto frames = std::make_shared<FramePipeline<ExportDecoded, ExportDrawn>>(
      FramePipeline<ExportDecoded, ExportDrawn>::Limits{
          workers, std::size_t(2 * workers), encoder->pictureBytes()},
      decode, draw);
  task.onCancel([frames] { frames->abort(); });

  // Encoding in order, paced by the encoder.
  SamplePump::start(
      QStringLiteral("Orbeni.VideoExport.video"), sharedTask, group,
      SamplePump::ends<ExportDrawn>(
          [frames] { return frames->take(); },
          [progress, outputDuration](const ExportDrawn& sample) {
            const double fraction = sample.time / outputDuration;
            if (progress) progress(std::isnan(fraction) ? 1.0 : std::min(fraction, 1.0));
          },
          [encoder, errors](ExportDrawn& sample) {
            auto appended = sample.picture ? encoder->appendVideo(std::move(*sample.picture), sample.index)
                                           : std::unexpected(sample.picture.error());
            if (!appended) errors->setWriter(appended.error());
            return appended.has_value();
          },
          [encoder, errors] {
            if (auto done = encoder->finishVideo(); !done) errors->setWriter(done.error());
          },
          [frames] { frames->abort(); }));

  if (encoder->settings().audio) {
    auto mix = std::make_shared<std::unique_ptr<VideoAudioMixdown::Stream>>();
    VideoAudioMixdown::Inputs mixInputs;
    mixInputs.composition = &composition;
    mixInputs.sources = compositionSources;
    mixInputs.gain = [&edit, loudness = voice->loudness](RecordingAudioRole role) {
      return VideoAudioGain::gain(edit, role, loudness);
    };
    if (clickSound) mixInputs.clickSound = clickSound->samples;
    mixInputs.cancelled = [&task] { return task.isCancelled(); };
    SamplePump::start(
        QStringLiteral("Orbeni.VideoExport.audio"), sharedTask, group,
        SamplePump::ends<std::vector<float>>(
            [=]() -> std::optional<std::vector<float>> {
              // Opened on the pump's thread: opening reads the sound files.
              if (!*mix) *mix = std::make_unique<VideoAudioMixdown::Stream>(mixInputs);
              return (*mix)->next(audioChunkFrames);
            },
            {},
            [encoder, errors](std::vector<float>& chunk) {
              auto appended = encoder->appendAudio(chunk);
              if (!appended) errors->setWriter(appended.error());
              return appended.has_value();
            },
            [encoder, errors] {
              if (auto done = encoder->finishAudio(); !done) errors->setWriter(done.error());
            }));
  }
  group->waitAll();
  frames->stop();

  std::optional<VideoExportError> failure;
  {
    std::lock_guard guard(errors->lock);
    failure = errors->reader ? errors->reader : errors->writer;
  }
  if (task.isCancelled() || failure) {
    encoder->cancel();
    if (task.isCancelled()) return std::unexpected(VideoExportError::cancelled());
    return std::unexpected(*failure);
  }
  if (progress) progress(1.0);
  if (auto finished = encoder->finish(); !finished) return std::unexpected(finished.error());
  return {};
}

namespace {

// The bytes of a movie file's video packets: without the container and the encoder's headers, which a sample of a
// few seconds would otherwise count as rate.
std::optional<std::int64_t> videoPacketBytes(const std::filesystem::path& file) {
  AVFormatContext* format = nullptr;
  if (avformat_open_input(&format, file.c_str(), nullptr, nullptr) < 0) return std::nullopt;
  std::optional<std::int64_t> total;
  const int video = avformat_find_stream_info(format, nullptr) >= 0
                        ? av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0)
                        : -1;
  if (AVPacket* packet = video >= 0 ? av_packet_alloc() : nullptr) {
    total = 0;
    while (av_read_frame(format, packet) >= 0) {
      if (packet->stream_index == video) *total += packet->size;
      av_packet_unref(packet);
    }
    av_packet_free(&packet);
  }
  avformat_close_input(&format);
  return total;
}

}  // namespace

std::expected<double, VideoExportError> sampleMovieRateFactor(const std::filesystem::path& source,
                                                             const VideoEdit& edit, Events events,
                                                             const VideoExportSettings& settings,
                                                             const VideoFileInfo& info) {
  // A second from the middle of each eighth of what is kept: a zoomed, masked or busy part takes another rate than
  // the still desktop around it. They are written as one movie, the rest cut, so that key frames come as often as
  // in the export and the encoder's rate control carries what still parts leave over into busy ones. A short edit,
  // or one whose cuts leave none of those seconds, is written whole.
  constexpr double stretch = 1.0;
  constexpr int stretches = 8;
  const VideoSourceRange kept = edit.keptRange(info.duration);
  const double length = kept.upper - kept.lower;
  VideoEdit sample = edit;
  if (length > stretch * stretches) {
    const auto middle = [&](int i) { return kept.lower + length * (i + 0.5) / stretches; };
    sample.start = middle(0) - stretch / 2;
    sample.end = middle(stretches - 1) + stretch / 2;
    for (int i = 1; i < stretches; ++i) {
      VideoCut gap;
      gap.start = middle(i - 1) + stretch / 2;
      gap.end = middle(i) - stretch / 2;
      sample.cuts.push_back(gap);
    }
  }
  if (!(VideoEditExport::outputDuration(sample, info.duration) > 0)) sample = edit;
  VideoExportSettings movie = settings;
  movie.format = RecordingFormat::video;
  const double seconds = VideoEditExport::outputDuration(sample, info.duration);
  const double video = double(movie.estimatedByteCount(sample, info)) - VideoExportSettings::audioBytes(sample, info);
  if (!(seconds > 0) || !(video > 0)) return std::unexpected(VideoExportError::failed(QStringLiteral("Nothing to sample")));
  auto folder = AppPaths::makeTemporaryFolder("Orbeni-Estimate", AppPaths::TemporarySize::large);
  if (!folder) return std::unexpected(VideoExportError::system(folder.error().code, folder.error().path));
  const std::filesystem::path file = *folder / "sample.mp4";
  VideoExportTask task;
  const auto written = writeMovie(source, sample, std::move(events), movie, file, task, {});
  const std::optional<std::int64_t> bytes = written ? videoPacketBytes(file) : std::nullopt;
  std::error_code error;
  std::filesystem::remove_all(*folder, error);
  if (!written) return std::unexpected(written.error());
  if (!bytes) return std::unexpected(VideoExportError::failed(QStringLiteral("The sample couldn't be read")));
  return double(*bytes) / video;
}

}  // namespace pictavo::VideoExport
