#pragma once

#include "capture/engine/recording/pulse_audio_capture.h"
#include "capture/engine/recording/recording_capture_source.h"
#include "platform/display/display_server.h"

#include <QRectF>

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace pictavo {

class DispatchQueue;

// Pictures a live source has handed to the writer and the writer not yet taken; with this many out, the source
// grabs no further frame.
inline constexpr int kFramesInFlight = 3;

// A live capture source over a display server: every one answers the displays' geometry from the server's
// monitors and the sound through PulseAudio the same way, and runs its starts and stops in order on a
// lifecycle queue of its own; subclasses read the frames.
class DisplayRecordingSource : public RecordingCaptureSource {
 public:
  // `server` must outlive the source; none uses the capture platform's display server.
  explicit DisplayRecordingSource(display::DisplayServer* server);
  ~DisplayRecordingSource() override;

  std::optional<DisplayGeometry> displayGeometry(std::uint32_t displayID) final;
  std::optional<QRectF> primaryDisplayFrame() final;
  // The refresh rate Qt gives the display's screen (matched by output name); 60 when unknown.
  int maximumFrameRate(std::uint32_t displayID) final;
  bool supportsHDR(std::uint32_t) final { return false; }
  // The microphone id names a PulseAudio source (aliases such as "@DEFAULT_SOURCE@" included).
  bool canRecordMicrophone(const RecordingOptions& options) final;
  bool canRecordSystemAudio() final;
  double cursorScale() final;
  void updateSourceRect(const QRectF& rect) final;
  void stop() final;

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

  // On the lifecycle queue: the previous start torn down, this one's output taken, then `proceed`.
  void beginStart(const RecordingCaptureRequest& request, DispatchQueue* queue, Output output, Failure failure,
                  Completion completion, std::function<void(std::shared_ptr<PendingStart>)> proceed);
  // Whether `pending` is still the start to answer: not stopped, replaced or going away since.
  bool isCurrent(const PendingStart& pending) const {
    return !destroying_ && !stopped_ && generation_ == pending.generation;
  }
  // Ends the running start, if any: the sound first, then what the subclass holds, then the output.
  void tearDown();
  // What the subclass lets go of when a start ends.
  virtual void releaseCapture() = 0;
  // The area moved while a start runs; `sourceRect_` already holds it.
  virtual void sourceRectChanged() = 0;

  // The system sound and the microphone the request asks for, delivering to `output` on `queue`. Losing the
  // system sound calls `failure`; a microphone that vanished leaves the recording without one.
  static std::expected<std::vector<std::unique_ptr<PulseAudioCapture>>, ScreenRecorderError> openAudio(
      const RecordingCaptureRequest& request, DispatchQueue* queue, const Output& output, const Failure& failure);

  // Lifecycle state, touched only on the lifecycle queue.
  std::uint64_t generation_ = 0;
  bool stopped_ = true;
  bool destroying_ = false;
  DispatchQueue* sampleQueue_ = nullptr;
  Output output_;
  Failure failure_;
  QRectF sourceRect_;
  std::vector<std::unique_ptr<PulseAudioCapture>> audio_;
  // Each subclass's destructor drains and joins it before its own members go.
  std::unique_ptr<DispatchQueue> lifecycle_;

 private:
  display::DisplayServer* server_;
};

}  // namespace pictavo
