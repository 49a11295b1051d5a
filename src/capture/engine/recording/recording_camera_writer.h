#pragma once

#include "capture/engine/recording/media_time.h"
#include "capture/engine/recording/movie_file.h"
#include "capture/engine/recording/recording_timeline.h"

#include <QImage>
#include <QSize>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

namespace pictavo {

// Writes the camera's picture into "camera.mp4" beside the screen movie, on the screen movie's time: H.264,
// no sound, fragments of 2 s. A camera that fails only ends its own track; the recording goes on. Every call
// is made on the recording's sample queue.
class RecordingCameraWriter {
 public:
  static constexpr const char* fileName = "camera.mp4";

  RecordingCameraWriter(std::filesystem::path url, bool waitsForEncoder);
  ~RecordingCameraWriter();

  // The movie's size for a camera picture: fits 1280 × 720 (or 720 × 1280), never enlarged, even sides of at
  // least 16; none for a picture smaller than 2 × 2.
  static std::optional<QSize> movieSize(QSize frame);

  // A camera picture (32-bit), its capture-clock time and the screen movie's timeline as it stands.
  void append(const QImage& frame, MediaTime at, const RecordingTimeline& timeline);
  // Ends the movie at `end` (movie time); the completion gets the movie, or none when there is no usable one.
  void finish(MediaTime end, const std::function<void(std::optional<std::filesystem::path>)>& completion);
  void cancel();

  const std::filesystem::path& url() const { return url_; }
  bool isDone() const { return isDone_; }
  int frameCount() const { return frameCount_; }
  std::optional<QSize> pixelSize() const { return pixelSize_; }

 private:
  bool begin(QSize frame);
  std::int64_t ticks(MediaTime movieTime) const;

  std::filesystem::path url_;
  bool waitsForEncoder_;
  std::unique_ptr<MovieFile> file_;
  std::optional<MediaTime> start_;
  std::optional<MediaTime> lastTime_;
  bool isDone_ = false;
  int frameCount_ = 0;
  std::optional<QSize> pixelSize_;
};

}  // namespace pictavo
