#pragma once

#include "capture/engine/recording/pulse_audio_capture.h"
#include "capture/engine/recording/recording_source_support.h"
#include "platform/display/display_server.h"
#include "platform/wayland/screen_cast_portal.h"

#include <QRectF>
#include <QSizeF>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace pictavo {

class DispatchQueue;

// The live capture stream of a recording on Wayland: the desktop portal grants a screen cast of the monitor,
// its PipeWire frames are cut to the chosen area, at most at the chosen rate, and stamped on the monotonic
// clock on arrival. Sound comes from PulseAudio as on X11. The desktop closing the session or the stream
// going away fails the recording; what was recorded until then is kept by the engine. All state lives on one
// serial lifecycle queue; frames arrive on the stream's own thread.
class PortalRecordingSource final : public DisplayRecordingSource {
 public:
  // `portal` is kept for the source's life, so a desktop that keeps the grant asks only once; none answers
  // every start with "not available yet". `server` must outlive the source; none uses the capture
  // platform's display server.
  explicit PortalRecordingSource(std::shared_ptr<wayland::ScreenCastPortal> portal,
                                 display::DisplayServer* server = nullptr);
  ~PortalRecordingSource() override;

  void start(const RecordingCaptureRequest& request, DispatchQueue* queue, Output output, Failure failure,
             Completion completion) override;

  // The granted stream that shows `monitor`: the one the portal places at its corner, else the only one
  // granted (the desktop's chooser had the last word); none when several are granted and none lies there.
  static std::optional<wayland::ScreenCastPortal::Stream> streamFor(
      const std::vector<wayland::ScreenCastPortal::Stream>& streams, const display::Monitor& monitor);
  // The pixels of a `frameSize` frame that show `rect` (display-local points) of a display `displaySize`
  // points large, inside the frame.
  static QRect framePixels(const QSizeF& displaySize, const QSize& frameSize, const QRectF& rect);

 private:
  class Capture;
  struct Gate;
  using Answer = std::variant<wayland::ScreenCastPortal::Session, wayland::ScreenCastPortal::Failure>;

  void askPortal(std::shared_ptr<PendingStart> pending);
  void sessionArrived(std::shared_ptr<PendingStart> pending, Answer answer, display::Monitor monitor,
                      QSizeF displaySize);
  void reportFailure(std::uint64_t generation, const ScreenRecorderError& error);
  void releaseCapture() override;
  void sourceRectChanged() override;

  std::shared_ptr<wayland::ScreenCastPortal> portal_;
  std::shared_ptr<Gate> gate_;
  // Lifecycle state, touched only on the lifecycle queue.
  bool sessionOpen_ = false;
  bool failureReported_ = false;
  std::unique_ptr<Capture> capture_;
};

}  // namespace pictavo
