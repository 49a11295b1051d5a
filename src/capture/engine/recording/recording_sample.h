#pragma once

#include "capture/engine/recording/media_time.h"
#include "capture/engine/recording/recording_models.h"

#include <QImage>
#include <QRectF>
#include <QSize>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace pictavo {

// The error of the whole recording engine; message() is the sentence the user sees.
class ScreenRecorderError {
 public:
  enum class Kind { writer, displayUnavailable, lowDiskSpace, noFrames, cancelled };

  static ScreenRecorderError writer(QString text) { return ScreenRecorderError(Kind::writer, std::move(text)); }
  static ScreenRecorderError displayUnavailable() { return ScreenRecorderError(Kind::displayUnavailable); }
  static ScreenRecorderError lowDiskSpace() { return ScreenRecorderError(Kind::lowDiskSpace); }
  static ScreenRecorderError noFrames() { return ScreenRecorderError(Kind::noFrames); }
  static ScreenRecorderError cancelled() { return ScreenRecorderError(Kind::cancelled); }
  // The sentence a writer failure shows when the encoder gives no reason of its own.
  static QString cannotEncode();

  Kind kind() const { return kind_; }
  QString message() const;
  bool operator==(const ScreenRecorderError&) const = default;

 private:
  explicit ScreenRecorderError(Kind kind, QString text = {}) : kind_(kind), text_(std::move(text)) {}
  Kind kind_;
  QString text_;
};

enum class RecordingAudioTrack { microphone, systemAudio };

// Interleaved PCM as a capture device delivers it. Shared, never copied on its way to the writer.
struct AudioBuffer {
  enum class SampleFormat { float32, int16, int32, float64 };
  SampleFormat format = SampleFormat::float32;
  int sampleRate = 48000;
  int channels = 1;
  std::vector<std::byte> data;

  int frameCount() const;
};

struct VideoSample {
  QImage picture;  // 32-bit BGRX/BGRA in memory, any size: the writer scales it to the movie's size
  MediaTime time;
};
struct AudioSample {
  std::shared_ptr<const AudioBuffer> buffer;
  RecordingAudioTrack track = RecordingAudioTrack::systemAudio;
  MediaTime time;
};
using RecordingSample = std::variant<VideoSample, AudioSample>;

struct RecordingCaptureRequest {
  std::uint32_t displayID = 0;
  QRectF sourceRect;  // display-local points, origin top-left
  std::optional<std::uint32_t> windowID;
  bool hdr = false;
  QSize pixelSize;
  RecordingOptions options;
  std::vector<std::uint32_t> excludedWindows;
  bool recordsMicrophone = false;
  bool recordsSystemAudio = false;
};

}  // namespace pictavo
