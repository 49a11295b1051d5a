#pragma once

#include "capture/engine/recording/recording_sample.h"

#include <QRectF>

#include <cstdint>
#include <functional>
#include <optional>

namespace pictavo {

class DispatchQueue;

// What the recording engine asks of a capture stream. The questions answer at once on the caller's thread;
// start() returns at once and reports through its callbacks.
class RecordingCaptureSource {
 public:
  struct DisplayGeometry {
    QRectF frame;  // global points, origin bottom-left of the primary display
    double scale = 1;
  };
  using Output = std::function<void(const RecordingSample&)>;
  using Failure = std::function<void(const ScreenRecorderError&)>;
  using Completion = std::function<void(std::optional<ScreenRecorderError>)>;

  virtual ~RecordingCaptureSource() = default;
  virtual std::optional<DisplayGeometry> displayGeometry(std::uint32_t displayID) = 0;
  // The frame of the primary display (the first listed when none is marked); none without displays.
  virtual std::optional<QRectF> primaryDisplayFrame() = 0;
  virtual int maximumFrameRate(std::uint32_t displayID) = 0;
  virtual bool supportsHDR(std::uint32_t displayID) = 0;
  virtual bool canRecordMicrophone(const RecordingOptions& options) = 0;
  // Whether the system's sound can be captured now; a movie only gets a track its source can feed.
  virtual bool canRecordSystemAudio() = 0;
  // The desktop's pointer size multiplier (1 to 4), noted in a recording's events.
  virtual double cursorScale() = 0;
  // `output` and `failure` run on `queue`; `completion` exactly once, on a thread of the source's.
  virtual void start(const RecordingCaptureRequest& request, DispatchQueue* queue, Output output, Failure failure,
                     Completion completion) = 0;
  virtual void updateSourceRect(const QRectF& rect) = 0;
  virtual void stop() = 0;
};

}  // namespace pictavo
