#pragma once

#include "capture/engine/recording/pulse_audio_capture.h"
#include "capture/engine/recording/recording_source_support.h"
#include "capture/engine/shareable_content.h"
#include "platform/display/display_server.h"

#include <QRectF>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace pictavo {

class DispatchQueue;

// The live capture stream of a recording on X11: grabs of the chosen area through the display server, at most
// at the chosen rate, a grab left out while XDamage reports nothing new and the pointer has not moved, the
// pointer drawn from XFixes, every frame stamped on the monotonic clock. System audio (the default sink's
// monitor) and the microphone come from PulseAudio, on the same clock. All state lives on one serial
// lifecycle queue; the grabs run on a thread of their own per start.
class X11RecordingSource final : public DisplayRecordingSource {
 public:
  using ContentLoader = std::function<std::optional<ShareableContent>()>;

  // `server` must outlive the source; none uses the capture platform's display server. `loadContent` defaults
  // to reading that server, off-screen windows included.
  explicit X11RecordingSource(display::DisplayServer* server = nullptr, ContentLoader loadContent = {});
  ~X11RecordingSource() override;

  void start(const RecordingCaptureRequest& request, DispatchQueue* queue, Output output, Failure failure,
             Completion completion) override;

  // Root-window pixels of `rect` (display-local points, top-left origin) on `display`, inside the display.
  static QRect pixelRect(const ShareableContent::Display& display, const QRectF& rect);

 private:
  class Capture;

  void load(std::shared_ptr<PendingStart> pending, int attempt);
  void contentArrived(std::shared_ptr<PendingStart> pending, std::optional<ShareableContent> content);
  void releaseCapture() override;
  void sourceRectChanged() override;

  ContentLoader loadContent_;
  // Lifecycle state, touched only on the lifecycle queue.
  std::optional<ShareableContent::Display> display_;
  std::unique_ptr<Capture> capture_;
};

}  // namespace pictavo
