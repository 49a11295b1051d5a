#pragma once

#include "capture/engine/recording/pulse_audio_capture.h"
#include "capture/engine/recording/recording_capture_source.h"
#include "platform/display/display_server.h"

#include <QRectF>

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace pictavo {

class DispatchQueue;

// A live capture source over a display server: every one answers the displays' geometry from the server's
// monitors and the sound through PulseAudio the same way; subclasses read the frames.
class DisplayRecordingSource : public RecordingCaptureSource {
 public:
  // `server` must outlive the source; none uses the capture platform's display server.
  explicit DisplayRecordingSource(display::DisplayServer* server) : server_(server) {}

  std::optional<DisplayGeometry> displayGeometry(std::uint32_t displayID) final;
  std::optional<QRectF> primaryDisplayFrame() final;
  // The refresh rate Qt gives the display's screen (matched by output name); 60 when unknown.
  int maximumFrameRate(std::uint32_t displayID) final;
  bool supportsHDR(std::uint32_t) final { return false; }
  // The microphone id names a PulseAudio source (aliases such as "@DEFAULT_SOURCE@" included).
  bool canRecordMicrophone(const RecordingOptions& options) final;
  bool canRecordSystemAudio() final;
  double cursorScale() final;

 protected:
  // Completion of one start, called exactly once: a start dropped unanswered (the source went away while it
  // waited) answers `cancelled`.
  struct PendingStart {
    RecordingCaptureRequest request;
    Completion completion;
    std::uint64_t generation = 0;

    void finish(std::optional<ScreenRecorderError> error) {
      if (auto c = std::exchange(completion, nullptr)) c(std::move(error));
    }
    ~PendingStart() { finish(ScreenRecorderError::cancelled()); }
  };

  display::DisplayServer* server() const;

  // The system sound and the microphone the request asks for, delivering to `output` on `queue`. Losing the
  // system sound calls `failure`; a microphone that vanished leaves the recording without one.
  static std::expected<std::vector<std::unique_ptr<PulseAudioCapture>>, ScreenRecorderError> openAudio(
      const RecordingCaptureRequest& request, DispatchQueue* queue, const Output& output, const Failure& failure);

 private:
  display::DisplayServer* server_;
};

}  // namespace pictavo
