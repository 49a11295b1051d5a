#include "capture/engine/recording/recording_writer.h"

#include "capture/engine/recording/recording_latency.h"
#include "capture/engine/recording/recording_stage_times.h"
#include "capture/engine/recording/screen_recorder_registry.h"
#include "platform/paths/app_paths.h"

#include <QThreadPool>
#include <QUuid>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace pictavo {

bool RecordingWriter::isIntermediate(const RecordingOptions& o) {
  if (o.format != RecordingFormat::video) return false;
  return (o.showsCursor && !o.pointerInPicture) || o.showsClicks || o.showsKeystrokes || o.showsCamera;
}

int RecordingWriter::intermediateBitRate(int framesPerSecond, VideoQuality quality, double width, double height) {
  const double w = std::max(width, 2.0);
  const double h = std::max(height, 2.0);
  const double f = std::max(framesPerSecond, 1);
  const double factor = quality == VideoQuality::high ? 0.096 : quality == VideoQuality::standard ? 0.048 : 0.024;
  double rate = w * h * 30 * std::sqrt(f / 30) * factor;
  if (std::isnan(rate) || rate < 640'000) rate = 640'000;
  if (rate > 80'000'000) rate = 80'000'000;
  return static_cast<int>(rate);
}

int RecordingWriter::exportBitRate(int framesPerSecond, VideoQuality quality, VideoCodec codec, double width,
                                   double height) {
  const double w = width < 2 ? 2 : width;
  const double h = height < 2 ? 2 : height;
  const double f = framesPerSecond < 2 ? 1 : framesPerSecond;
  const double b = quality == VideoQuality::high ? 0.16 : quality == VideoQuality::standard ? 0.05 : 0.025;
  double rate = w * h * 30 * std::sqrt(f / 30) * b;
  if (codec == VideoCodec::hevc) rate *= hevcRateShare;
  if (std::isnan(rate) || rate < 400'000) rate = 400'000;
  if (rate > 80'000'000) rate = 80'000'000;
  return static_cast<int>(rate);
}

RecordingWriter::Encoding RecordingWriter::Encoding::make(const RecordingOptions& o, bool hdr, QSize size) {
  if (isIntermediate(o)) {
    const int rate = intermediateBitRate(o.framesPerSecond, o.quality, size.width(), size.height());
    if (hdr) return {VideoCodec::hevc, rate, true, true};
    // The software HEVC encoder costs about three times the H.264 one per frame, repeated frames included, and a
    // busy machine then loses most of the screen's changes: the intermediate is H.264 at the rate that matches
    // the HEVC one's quality (the export's ratio), still reordered and at a constant rate.
    return {VideoCodec::h264, int(std::min(rate / hevcRateShare, 80'000'000.0)), true, false};
  }
  const VideoCodec codec = hdr ? VideoCodec::hevc : o.codec;
  return {codec, exportBitRate(o.framesPerSecond, o.quality, codec, size.width(), size.height()),
          codec == VideoCodec::hevc, hdr};
}

std::optional<float> RecordingWriter::audioLevel(const AudioBuffer& buffer) {
  double sum = 0;
  std::size_t count = 0;
  if (buffer.format == AudioBuffer::SampleFormat::float32) {
    count = buffer.data.size() / sizeof(float);
    for (std::size_t i = 0; i < count; ++i) {
      float v;
      std::memcpy(&v, buffer.data.data() + i * sizeof v, sizeof v);
      sum += double(v) * v;
    }
  } else if (buffer.format == AudioBuffer::SampleFormat::int16) {
    count = buffer.data.size() / sizeof(std::int16_t);
    for (std::size_t i = 0; i < count; ++i) {
      std::int16_t v;
      std::memcpy(&v, buffer.data.data() + i * sizeof v, sizeof v);
      const double s = v / 32768.0;
      sum += s * s;
    }
  } else {
    return std::nullopt;
  }
  if (count == 0 || sum == 0) return 0.0f;
  const double rms = std::sqrt(sum / double(count));
  const double level = (20 * std::log10(rms) + 50) / 50;
  return static_cast<float>(std::clamp(level, 0.0, 1.0));
}

std::expected<std::unique_ptr<RecordingWriter>, ScreenRecorderError> RecordingWriter::create(
    const std::filesystem::path& url, const RecordingOptions& options, bool recordsMicrophone,
    bool recordsSystemAudio, bool waitsForEncoder, bool holding, QSize pixelSize,
    std::optional<Encoding> encoding) {
  const Encoding e = encoding.value_or(Encoding::make(options, false, pixelSize));
  std::unique_ptr<RecordingWriter> w(new RecordingWriter);
  w->url_ = url;
  w->pixelSize_ = pixelSize;
  w->framesPerSecond_ = std::max(options.framesPerSecond, 1);
  w->keepsFrameRate_ = e.reordersFrames;
  w->waitsForEncoder_ = waitsForEncoder;
  w->holding_ = holding;

  MovieFile::Video video;
  video.codec = e.codec;
  video.size = pixelSize;
  video.framesPerSecond = w->framesPerSecond_;
  video.timeBase = w->framesPerSecond_;
  video.bitRate = e.bitRate;
  video.keyFrameInterval = 2 * w->framesPerSecond_;
  video.reordersFrames = e.reordersFrames;
  video.hdr = e.hdr;
  std::vector<MovieFile::Audio> audio;
  if (recordsMicrophone) audio.push_back({1, 96'000, QString::fromUtf8(microphoneTitle)});
  if (recordsSystemAudio) audio.push_back({2, 160'000, QString::fromUtf8(systemAudioTitle)});
  auto file = MovieFile::create(url, video, audio);
  if (!file) return std::unexpected(ScreenRecorderError::writer(file.error()));
  w->file_ = std::move(*file);
  w->hasMicrophoneTrack_ = recordsMicrophone && w->file_->hasAudioTrack(0);
  w->hasSystemTrack_ = recordsSystemAudio && w->file_->hasAudioTrack(recordsMicrophone ? 1 : 0);
  w->writing_ = true;
  return w;
}

RecordingWriter::~RecordingWriter() = default;

std::int64_t RecordingWriter::ticks(MediaTime outputTime) const {
  const std::int64_t ns = (outputTime - *timeline_.start).ns();
  return static_cast<std::int64_t>(std::llround(double(ns) * framesPerSecond_ / 1e9));
}

void RecordingWriter::deliver(const RecordingSample& sample) {
  if (isDone_ || !writing_) return;
  if (const auto* video = std::get_if<VideoSample>(&sample)) {
    if (holding_) {
      heldFrame_ = video->picture;
      return;
    }
    appendVideo(video->picture, video->time);
  } else if (const auto* audio = std::get_if<AudioSample>(&sample)) {
    if (holding_ || !audio->buffer) return;
    appendAudio(*audio->buffer, audio->track, audio->time);
  }
}

bool RecordingWriter::writeFrame(std::int64_t at) {
  if (!file_->writeVideo(lastPicture_, at)) {
    fail();
    return false;
  }
  lastVideoTicks_ = at;
  ++frameCount_;
  return true;
}

void RecordingWriter::repeatNewest(std::int64_t upTo, bool waits) {
  if (!lastVideoTicks_ || !lastPicture_) return;
  for (std::int64_t next = *lastVideoTicks_ + 1; next <= upTo; ++next) {
    // A repeat that would wait for a busy encoder stops the repeating: on a machine that cannot keep up,
    // encoding every repeat first leaves the new pictures ever less time. A later fill resumes from here.
    // The first frames wait whatever it costs: the encoder's decoding delay comes from their times.
    if (!waits && !file_->hasRoom() && frameCount_ > MovieFile::reorderedFrames) return;
    if (!writeFrame(next)) return;
  }
}

void RecordingWriter::appendVideo(const QImage& picture, MediaTime time) {
  if (isDone_ || !writing_ || !time.isValid() || timeline_.isPaused(time)) return;
  const MediaTime t = timeline_.outputTime(time);
  if (!timeline_.start) timeline_.start = t;
  const std::int64_t at = ticks(t);
  if (lastVideoTicks_ && at <= *lastVideoTicks_) return;
  // Half a frame early: the picture in hand fills the slots before the new one.
  if (keepsFrameRate_) repeatNewest(at - 1, waitsForEncoder_);
  if (isDone_) return;
  std::shared_ptr<MovieFile::Picture> converted;
  {
    RecordingStageTimes::Scope timing(RecordingStageTimes::Stage::conversion);
    converted = file_->convert(picture);
  }
  if (!converted) return;
  lastPicture_ = std::move(converted);
  const bool first = frameCount_ == 0;
  if (!writeFrame(at)) return;
  if (first && timesStart_) RecordingLatency::end(RecordingLatency::Run::start, "frame");
}

void RecordingWriter::appendAudio(const AudioBuffer& buffer, RecordingAudioTrack track, MediaTime time) {
  if (isDone_ || !writing_) return;
  if (track == RecordingAudioTrack::microphone) {
    if (auto l = audioLevel(buffer)) level_->setLevel(*l);
  }
  const bool present = track == RecordingAudioTrack::microphone ? hasMicrophoneTrack_ : hasSystemTrack_;
  if (!present || !timeline_.start || !time.isValid() || timeline_.isPaused(time)) return;
  const MediaTime t = timeline_.outputTime(time);
  // A buffer that began before the first picture keeps the part after it.
  const std::int64_t bufferNs = buffer.sampleRate > 0 ? std::int64_t(buffer.frameCount()) * 1'000'000'000 / buffer.sampleRate : 0;
  if (t + MediaTime::nanoseconds(bufferNs) <= *timeline_.start) return;
  const std::int64_t sample = std::llround(double((t - *timeline_.start).ns()) * 48000 / 1e9);
  const int index = track == RecordingAudioTrack::microphone || !hasMicrophoneTrack_ ? 0 : 1;
  if (!file_->writeAudio(index, buffer, sample)) {
    fail();
    return;
  }
  ++(track == RecordingAudioTrack::microphone ? microphoneSamples_ : systemSamples_);
}

void RecordingWriter::fillFrames(MediaTime upTo) {
  if (!keepsFrameRate_ || holding_ || isDone_ || !writing_ || !upTo.isValid() || timeline_.isPaused(upTo)) return;
  if (!timeline_.start) return;
  repeatNewest(ticks(timeline_.outputTime(upTo)), waitsForEncoder_);
}

void RecordingWriter::releaseHold(MediaTime at) {
  if (!holding_) return;
  holding_ = false;
  if (isDone_ || !writing_ || heldFrame_.isNull()) return;
  const QImage held = std::exchange(heldFrame_, QImage());
  appendVideo(held, at);
}

void RecordingWriter::finish(MediaTime at, const std::function<void(FinishResult)>& completion) {
  if (isDone_) {
    completion(std::unexpected(failure_.value_or(ScreenRecorderError::cancelled())));
    return;
  }
  isDone_ = true;
  if (!writing_) {
    completion(std::unexpected(ScreenRecorderError::noFrames()));
    return;
  }
  if (!timeline_.start || frameCount_ == 0 || !lastPicture_) {
    heldFrame_ = QImage();
    writing_ = false;
    file_->abandon();
    completion(std::unexpected(ScreenRecorderError::noFrames()));
    return;
  }
  MediaTime endSource = at;
  if (!timeline_.pauses.empty() && !timeline_.pauses.back().end) endSource = timeline_.pauses.back().start;
  std::int64_t end = ticks(timeline_.outputTime(endSource));
  if (end <= *lastVideoTicks_) end = *lastVideoTicks_ + 1;
  const std::int64_t last = end - 1;
  // The end keeps its rate whatever the wait: nothing newer can come.
  if (keepsFrameRate_) repeatNewest(last, true);
  if (!writing_) {
    completion(std::unexpected(ScreenRecorderError::writer(ScreenRecorderError::cannotEncode())));
    return;
  }
  if (last > *lastVideoTicks_ && file_->writeVideo(lastPicture_, last)) ++frameCount_;
  lastPicture_.reset();
  heldFrame_ = QImage();
  const double duration = double(end) / framesPerSecond_;
  RecordingLatency::mark(RecordingLatency::Run::stop, "flush");
  writing_ = false;
  if (!file_->finish(end)) {
    const QString reason = file_->error();
    completion(std::unexpected(ScreenRecorderError::writer(reason.isEmpty() ? ScreenRecorderError::cannotEncode() : reason)));
    return;
  }
  completion(Summary{duration, frameCount_, microphoneSamples_ > 0, systemSamples_ > 0, timeline_});
}

void RecordingWriter::cancel() {
  isDone_ = true;
  lastPicture_.reset();
  heldFrame_ = QImage();
  if (writing_) {
    writing_ = false;
    file_->abandon();
  }
}

void RecordingWriter::fail() {
  if (isDone_) return;
  isDone_ = true;
  const QString reason = file_->error();
  writing_ = false;
  file_->abandon();
  failure_ = ScreenRecorderError::writer(reason.isEmpty() ? ScreenRecorderError::cannotEncode() : reason);
  if (onFailure) {
    auto callback = std::move(onFailure);
    onFailure = nullptr;
    callback(*failure_);
  }
}

// Warm-up.

namespace {

struct WarmUpState {
  std::mutex lock;
  std::set<VideoCodec> warmed;
};

WarmUpState& warmUpState() {
  static WarmUpState state;
  return state;
}

}  // namespace

std::function<bool()>& RecordingWriter::phoneIsRecording() {
  static std::function<bool()> test;
  return test;
}

bool RecordingWriter::isRecordingInProgress() {
  if (RecordingFolders::anyBeingWritten()) return true;
  const auto& phone = phoneIsRecording();
  return phone && phone();
}

std::function<bool()>& RecordingWriter::skipsWarmUp() {
  static std::function<bool()> predicate = [] { return isRecordingInProgress(); };
  return predicate;
}

std::set<VideoCodec> RecordingWriter::warmedCodecs() {
  std::lock_guard guard(warmUpState().lock);
  return warmUpState().warmed;
}

void RecordingWriter::warmUp(const RecordingOptions& options, std::function<void()> completion) {
  if (skipsWarmUp()()) {
    if (completion) completion();
    return;
  }
  const QSize size(320, 192);
  const Encoding encoding = Encoding::make(options, false, size);
  {
    std::lock_guard guard(warmUpState().lock);
    if (!warmUpState().warmed.insert(encoding.codec).second) {
      if (completion) completion();
      return;
    }
  }
  QThreadPool::globalInstance()->start([options, encoding, size, completion = std::move(completion)] {
    // In the private cache folder: never a guessable name in a shared folder.
    const auto folder = AppPaths::caches();
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    const auto url = folder / ("Pictavo-warm-up-" + QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString() + ".mp4");
    if (auto writer = create(url, options, false, options.recordsSystemAudio, false, false, size, encoding)) {
      QImage picture(size, QImage::Format_RGB32);
      picture.fill(Qt::black);
      (*writer)->setTimesStart(false);
      if ((*writer)->isWriting()) (*writer)->appendVideo(picture, MediaTime::now());
      (*writer)->cancel();
    }
    std::filesystem::remove(url, ignored);
    if (completion) completion();
  });
}

}  // namespace pictavo
