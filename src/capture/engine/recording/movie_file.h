#pragma once

// One MPEG-4 file written in fragments of 2 s through FFmpeg: a video track and up to two AAC tracks. The
// movie and camera writers share it; nothing outside this folder sees FFmpeg.

#include "capture/engine/recording/recording_models.h"
#include "capture/engine/recording/recording_sample.h"

#include <QImage>
#include <QSize>
#include <QString>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>

namespace pictavo {

class MovieFile {
 public:
  // B-frames in a row of a reordered track. The encoder takes its decoding delay from the times of the first
  // frames up to this many: a gap among them makes the track's decoding span, the length readers give it,
  // longer than its picture by the gap.
  static constexpr int reorderedFrames = 3;

  struct Video {
    VideoCodec codec = VideoCodec::h264;
    QSize size;
    int framesPerSecond = 30;
    int timeBase = 30;  // ticks per second of the track's times
    std::int64_t bitRate = 1'000'000;
    int keyFrameInterval = 60;
    bool reordersFrames = false;
    bool hdr = false;
  };
  struct Audio {
    int channels = 1;
    std::int64_t bitRate = 96'000;
    QString title;
  };

  // Creates the file and writes its header. `audio` tracks get the indices 0, 1, ... in order.
  static std::expected<std::unique_ptr<MovieFile>, QString> create(const std::filesystem::path& url,
                                                                   const Video& video,
                                                                   const std::vector<Audio>& audio);
  ~MovieFile();
  MovieFile(const MovieFile&) = delete;
  MovieFile& operator=(const MovieFile&) = delete;

  // A picture (any size, 32-bit BGRX) converted to the track's size and format, ready to be written.
  struct Picture;
  std::shared_ptr<Picture> convert(const QImage& picture);
  // Writes the picture at `ticks` of the video time base; false with the reason in error() on failure.
  bool writeVideo(const std::shared_ptr<Picture>& picture, std::int64_t ticks);
  // Whether a picture written now would not wait for the encoder.
  bool hasRoom() const;
  // Writes interleaved PCM whose first frame lies at `sample` (48 kHz ticks from the movie's start).
  bool writeAudio(int track, const AudioBuffer& buffer, std::int64_t sample);
  bool hasAudioTrack(int track) const;
  // Flushes the encoders and closes the file properly; the movie ends at `endTicks` of the video time base.
  bool finish(std::int64_t endTicks);
  // Stops writing at once and closes the file as it stands.
  void abandon();

  const QString& error() const { return error_; }

 private:
  MovieFile() = default;
  struct State;
  std::unique_ptr<State> d_;
  QString error_;
};

}  // namespace pictavo
