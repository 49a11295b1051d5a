#include "phone/phone_recorder.h"

#include "capture/engine/recording/movie_file.h"
#include "capture/engine/recording/pulse_audio_capture.h"
#include "capture/engine/recording/recording_sample.h"
#include "foundation/l10n/l10n.h"
#include "platform/dispatch/dispatch_queue.h"

#include <QPainter>

#include <cmath>

namespace pictavo {

namespace {

// The video track counts in frames of 60 fps; a picture lasts until the next, the last one a frame.
constexpr int videoTimeBase = 60;
constexpr int frameTicks = 1;
constexpr int micRate = 48000;
// Pictures that may wait for the encoder; a late one is dropped rather than queued without end.
constexpr int maximumWaiting = 3;

DispatchQueue& samplesQueue() {
  static DispatchQueue queue(QStringLiteral("com.tessarine.quensor.phone-samples"));
  return queue;
}

std::int64_t toTicks(MediaTime movieTime, int perSecond) {
  return std::llround(double(movieTime.ns()) * perSecond / 1e9);
}

// The picture scaled to fit the canvas and centred on black.
QImage letterboxed(const QImage& frame, QSize canvas) {
  QImage boxed(canvas, QImage::Format_RGB32);
  boxed.fill(Qt::black);
  const double scale = std::min(double(canvas.width()) / frame.width(), double(canvas.height()) / frame.height());
  const QSizeF size(frame.width() * scale, frame.height() * scale);
  QPainter painter(&boxed);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(QRectF(QPointF((canvas.width() - size.width()) / 2, (canvas.height() - size.height()) / 2), size),
                    frame);
  return boxed;
}

}  // namespace

void PhoneRecorder::onEncoderQueue(std::function<void()> work) { samplesQueue().async(std::move(work)); }

QSize PhoneRecorder::canvasFor(QSize firstFrame) { return QSize(firstFrame.width() & ~1, firstFrame.height() & ~1); }

std::shared_ptr<PhoneRecorder> PhoneRecorder::make(std::filesystem::path file, std::optional<QString> microphone) {
  return std::shared_ptr<PhoneRecorder>(new PhoneRecorder(std::move(file), std::move(microphone)));
}

PhoneRecorder::PhoneRecorder(std::filesystem::path file, std::optional<QString> microphone)
    : file_(std::move(file)), microphone_(std::move(microphone)) {}

PhoneRecorder::~PhoneRecorder() = default;

void PhoneRecorder::start() {
  clockStart_ = MediaTime::now();
  if (!microphone_) return;
  std::weak_ptr<PhoneRecorder> weak = weak_from_this();
  // The sound server is reached on the samples queue, which alone touches the microphone; pictures that come
  // before it is open make a movie without one.
  samplesQueue().async([weak, name = *microphone_] {
    const auto recorder = weak.lock();
    if (!recorder || recorder->finished_) return;
    auto opened = PulseAudioCapture::open(name, 2, [weak](std::shared_ptr<const AudioBuffer> buffer, MediaTime at) {
      samplesQueue().async([weak, buffer = std::move(buffer), at] {
        if (const auto alive = weak.lock()) alive->writeMicrophone(buffer, at);
      });
    });
    // A microphone that can't be opened leaves the recording without one.
    if (opened) recorder->mic_ = std::move(*opened);
  });
}

void PhoneRecorder::appendVideo(const QImage& frame) { appendVideo(frame, MediaTime::now()); }

void PhoneRecorder::appendVideo(const QImage& frame, MediaTime at) {
  if (frame.isNull()) return;
  {
    // A pause drops what arrives during it, though earlier pictures may still wait on the queue.
    std::lock_guard guard(lock_);
    if (paused_ || finished_) return;
  }
  if (waiting_ >= maximumWaiting) return;
  ++waiting_;
  std::weak_ptr<PhoneRecorder> weak = weak_from_this();
  samplesQueue().async([weak, frame, at] {
    if (const auto recorder = weak.lock()) {
      recorder->write(frame, at);
      --recorder->waiting_;
    }
  });
}

bool PhoneRecorder::setUp(QSize frame, MediaTime at) {
  canvas_ = canvasFor(frame);
  std::error_code ignored;
  std::filesystem::remove(file_, ignored);
  if (canvas_.width() <= 0 || canvas_.height() <= 0) return false;
  MovieFile::Video video;
  video.codec = VideoCodec::h264;
  video.size = canvas_;
  video.framesPerSecond = 60;
  video.timeBase = videoTimeBase;
  video.bitRate = std::int64_t(canvas_.width()) * canvas_.height() * 4;
  video.keyFrameInterval = 120;
  std::vector<MovieFile::Audio> audio;
  if (mic_) audio.push_back({2, 160'000, {}});
  auto movie = MovieFile::create(file_, video, audio);
  if (!movie) return false;
  movie_ = std::move(*movie);
  hasMicTrack_ = mic_ != nullptr;
  sessionStart_ = at;
  return true;
}

void PhoneRecorder::write(QImage frame, MediaTime at) {
  std::lock_guard guard(lock_);
  if (finished_ || paused_) return;
  if (resumePending_) {
    resumePending_ = false;
    // The first picture after a pause follows the last one before it by one frame.
    if (pausedAtTime_.isValid() && at > pausedAtTime_) {
      pauseOffset_ += (at - pausedAtTime_) - MediaTime::nanoseconds(1'000'000'000 / 60);
    }
  }
  if (!movie_ && !setUp(frame.size(), at)) return;
  const std::int64_t ticks = toTicks(at - pauseOffset_ - sessionStart_, videoTimeBase);
  if (ticks <= lastTicks_) return;
  const QImage picture = frame.size() == canvas_ ? frame : letterboxed(frame, canvas_);
  auto converted = movie_->convert(picture.format() == QImage::Format_RGB32 || picture.format() == QImage::Format_ARGB32
                                       ? picture
                                       : picture.convertToFormat(QImage::Format_RGB32));
  if (!converted || !movie_->writeVideo(converted, ticks)) return;
  lastVideoTime_ = at;
  lastTicks_ = ticks;
  ++frames_;
}

void PhoneRecorder::writeMicrophone(std::shared_ptr<const AudioBuffer> buffer, MediaTime at) {
  std::lock_guard guard(lock_);
  if (finished_ || paused_ || resumePending_ || !movie_ || !hasMicTrack_) return;
  const MediaTime movieTime = at - pauseOffset_ - sessionStart_;
  if (movieTime < MediaTime::nanoseconds(0)) return;
  const std::int64_t sample = toTicks(movieTime, micRate);
  if (sample < nextMicSample_) return;
  if (!movie_->writeAudio(0, *buffer, sample)) return;
  nextMicSample_ = sample + buffer->frameCount();
  wroteMic_ = true;
}

void PhoneRecorder::pause() {
  {
    std::lock_guard guard(lock_);
    if (paused_) return;
    paused_ = true;
    pausedAtTime_ = lastVideoTime_;
  }
  clockPausedAt_ = MediaTime::now();
}

void PhoneRecorder::resume() {
  {
    std::lock_guard guard(lock_);
    if (!paused_) return;
    paused_ = false;
    resumePending_ = true;
  }
  if (clockPausedAt_) clockPaused_ += MediaTime::now() - *clockPausedAt_;
  clockPausedAt_.reset();
}

bool PhoneRecorder::isPaused() const {
  std::lock_guard guard(lock_);
  return paused_;
}

double PhoneRecorder::elapsed() const {
  if (!clockStart_) return 0;
  const MediaTime until = clockPausedAt_ ? *clockPausedAt_ : MediaTime::now();
  return std::max(0.0, (until - *clockStart_ - clockPaused_).seconds());
}

std::int64_t PhoneRecorder::framesWritten() const {
  std::lock_guard guard(lock_);
  return frames_;
}

void PhoneRecorder::finish(RecordingStopReason reason, Completion completion) {
  // After the pictures already queued: they belong to the movie.
  samplesQueue().async([self = shared_from_this(), reason = std::move(reason), completion = std::move(completion)] {
    self->mic_.reset();
    std::expected<RecordingResult, QString> result = std::unexpected(QString());
    {
      std::lock_guard guard(self->lock_);
      self->finished_ = true;
      std::error_code ignored;
      if (!self->movie_ || self->lastTicks_ < 0) {
        if (self->movie_) self->movie_->abandon();
        self->movie_.reset();
        std::filesystem::remove(self->file_, ignored);
        result = std::unexpected(L10n::localized(QStringLiteral("The phone sent no picture while recording.")));
      } else {
        // The last picture lasts one frame.
        const std::int64_t end = self->lastTicks_ + frameTicks;
        const bool finished = self->movie_->finish(end);
        const QString error = self->movie_->error();
        self->movie_.reset();
        if (finished) {
          RecordingResult recording;
          recording.fileURL = self->file_;
          recording.duration = double(end) / videoTimeBase;
          recording.pixelSize = QSizeF(self->canvas_);
          recording.hasMicrophone = self->wroteMic_;
          recording.hasSystemAudio = false;
          recording.stopReason = reason;
          result = recording;
        } else {
          std::filesystem::remove(self->file_, ignored);
          result = std::unexpected(error.isEmpty() ? L10n::localized(QStringLiteral("The recording couldn't be saved."))
                                                   : error);
        }
      }
    }
    MainQueue::async([completion, result = std::move(result)] { completion(result); });
  });
}

}  // namespace pictavo
