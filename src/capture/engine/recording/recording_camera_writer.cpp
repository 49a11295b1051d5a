#include "capture/engine/recording/recording_camera_writer.h"

#include <algorithm>
#include <cmath>
#include <system_error>

namespace pictavo {
namespace {

// Ticks per second of the camera track: fine enough that camera times keep their own spacing.
constexpr int kCameraTimeBase = 90000;

// The centre of `frame` with the aspect of `size`, so that scaling fills the movie without distortion.
QImage cameraAspectFill(const QImage& frame, QSize size) {
  const double target = double(size.width()) / size.height();
  const double actual = double(frame.width()) / frame.height();
  if (std::abs(target - actual) < 1e-3) return frame;
  QRect crop = frame.rect();
  if (actual > target) {
    crop.setWidth(std::max(1, int(std::lround(frame.height() * target))));
    crop.moveLeft((frame.width() - crop.width()) / 2);
  } else {
    crop.setHeight(std::max(1, int(std::lround(frame.width() / target))));
    crop.moveTop((frame.height() - crop.height()) / 2);
  }
  return frame.copy(crop);
}

}  // namespace

RecordingCameraWriter::RecordingCameraWriter(std::filesystem::path url, bool waitsForEncoder)
    : url_(std::move(url)), waitsForEncoder_(waitsForEncoder) {}

RecordingCameraWriter::~RecordingCameraWriter() = default;

std::optional<QSize> RecordingCameraWriter::movieSize(QSize frame) {
  const int w = frame.width(), h = frame.height();
  if (w < 2 || h < 2) return std::nullopt;
  const double s = std::min({1.0, 720.0 / std::min(w, h), 1280.0 / std::max(w, h)});
  auto side = [s](int length) {
    const int scaled = int(std::floor(length * s));
    return scaled < 16 ? 16 : scaled & ~1;
  };
  return QSize(side(w), side(h));
}

std::int64_t RecordingCameraWriter::ticks(MediaTime movieTime) const {
  return std::llround(double((movieTime - *start_).ns()) * kCameraTimeBase / 1e9);
}

bool RecordingCameraWriter::begin(QSize frame) {
  const auto size = movieSize(frame);
  if (!size) return false;
  MovieFile::Video video;
  video.codec = VideoCodec::h264;
  video.size = *size;
  video.framesPerSecond = 30;
  video.timeBase = kCameraTimeBase;
  video.bitRate = std::int64_t(size->width()) * size->height() * 30 / 10;
  video.keyFrameInterval = 60;
  video.reordersFrames = false;
  auto file = MovieFile::create(url_, video, {});
  if (!file) return false;
  file_ = std::move(*file);
  pixelSize_ = *size;
  return true;
}

void RecordingCameraWriter::append(const QImage& frame, MediaTime at, const RecordingTimeline& timeline) {
  if (isDone_ || !at.isValid() || !timeline.start || timeline.isPaused(at) || frame.isNull()) return;
  const MediaTime t = timeline.outputTime(at);
  if (t < *timeline.start) return;
  if (!file_) {
    start_ = timeline.start;
    if (!begin(frame.size())) {
      isDone_ = true;
      return;
    }
  }
  const std::int64_t at_ticks = ticks(t);
  if (lastTime_ && at_ticks <= ticks(*lastTime_)) return;
  // Encoding is synchronous: the encoder is always ready, whether or not the caller would wait for it.
  (void)waitsForEncoder_;
  const QImage picture = frame.size() == *pixelSize_ ? frame : cameraAspectFill(frame, *pixelSize_);
  auto converted = file_->convert(picture);
  if (!converted || !file_->writeVideo(converted, at_ticks)) {
    // A failed camera ends only its own track.
    isDone_ = true;
    return;
  }
  lastTime_ = t;
  ++frameCount_;
}

void RecordingCameraWriter::finish(MediaTime end,
                                   const std::function<void(std::optional<std::filesystem::path>)>& completion) {
  const bool wasDone = isDone_;
  isDone_ = true;
  if (!file_) return completion(std::nullopt);
  std::error_code ignored;
  if (wasDone || frameCount_ == 0) {
    file_->abandon();
    file_.reset();
    std::filesystem::remove(url_, ignored);
    return completion(std::nullopt);
  }
  MediaTime last = end;
  if (lastTime_ && *lastTime_ > last) last = *lastTime_;
  // The last picture lasts until the end: the movie ends one tick after the newest frame at least.
  const std::int64_t endTicks = std::max(ticks(last), ticks(*lastTime_) + 1);
  const bool finished = file_->finish(endTicks);
  file_.reset();
  if (finished) return completion(url_);
  std::filesystem::remove(url_, ignored);
  completion(std::nullopt);
}

void RecordingCameraWriter::cancel() {
  isDone_ = true;
  if (file_) file_->abandon();
  file_.reset();
}

}  // namespace pictavo
