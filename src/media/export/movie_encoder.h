#pragma once

#include "capture/engine/recording/recording_models.h"
#include "media/export/video_export_error.h"
#include "media/scene/video_hdr.h"

#include <QImage>
#include <QSize>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <span>

struct AVFrame;

namespace pictavo {

// How an exported movie is encoded.
struct MovieEncoderSettings {
  QSize size;                 // even sides
  int framesPerSecond = 30;   // 1 ... 120
  std::int64_t bitRate = 0;   // average video bits per second
  VideoCodec codec = VideoCodec::h264;
  VideoColorRange range = VideoColorRange::standard;
  bool audio = false;
  QString preset = QStringLiteral("veryfast");
  // Every frame costs what the last did (nothing drawn): up to 1080p libx264's own frame threads keep up, and
  // deeper ones only take memory to clear; larger pictures keep the deeper ones busy.
  bool evenFrames = false;
};

// The writing end of a movie export: H.264 High or HEVC (Main 10 for HDR) video, AAC 48 kHz stereo at 128 kbit/s,
// an MPEG-4 file with its index first. Video and audio may be appended from two threads at once.
class MovieEncoder {
 public:
  static constexpr int audioRate = 48000;
  static constexpr int audioChannels = 2;
  static constexpr int audioBitRate = 128000;

  static std::expected<std::unique_ptr<MovieEncoder>, VideoExportError> open(const std::filesystem::path& file,
                                                                             const MovieEncoderSettings& settings);
  ~MovieEncoder();
  MovieEncoder(const MovieEncoder&) = delete;
  MovieEncoder& operator=(const MovieEncoder&) = delete;

  const MovieEncoderSettings& settings() const { return settings_; }

  // A frame in the movie's pixel format and size, ready to append.
  class Picture {
   public:
    Picture() = default;
    bool isNull() const { return !frame_; }

   private:
    friend class MovieEncoder;
    struct Freer {
      void operator()(AVFrame* frame) const;
    };
    std::unique_ptr<AVFrame, Freer> frame_;
    bool borrowed_ = false;  // holds another's buffers: not kept to convert into
  };

  // The frame converted for appending (scaled to the output size when it differs). Any thread may convert, several
  // at once, so that the conversion is not left to the one thread that appends in order.
  std::expected<Picture, VideoExportError> convert(const QImage& frame) const;
  // A decoded picture already in the movie's pixel format and size, appended as it is (its buffers shared, its
  // range and colour tags taken as the movie's); fails for any other picture.
  std::expected<Picture, VideoExportError> adopt(const AVFrame& planes) const;
  // The bytes one converted picture holds.
  std::size_t pictureBytes() const;

  // Frame `index`, shown from index / fps for one frame. Frames come in index order.
  std::expected<void, VideoExportError> appendVideo(Picture picture, std::int64_t index);
  // The same, converted first.
  std::expected<void, VideoExportError> appendVideo(const QImage& frame, std::int64_t index);
  // Interleaved stereo 48 kHz samples, continuing the sound so far.
  std::expected<void, VideoExportError> appendAudio(std::span<const float> interleaved);
  // No more samples of that kind: the encoder's held-back packets are written.
  std::expected<void, VideoExportError> finishVideo();
  std::expected<void, VideoExportError> finishAudio();
  // Both kinds finished: the index is written (moved to the front) and the file closed.
  std::expected<void, VideoExportError> finish();
  // Closes the file as it stands; the caller removes it.
  void cancel();

 private:
  MovieEncoder() = default;
  struct State;
  std::unique_ptr<State> d_;
  MovieEncoderSettings settings_;
};

}  // namespace pictavo
