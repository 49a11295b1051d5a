#pragma once

#include "capture/engine/recording/events/recording_input.h"
#include "platform/display/display_server.h"

#include <QPoint>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

class QTimer;

namespace pictavo {

class DispatchQueue;
class RecordingCursorTracker;

// The pointer input of a recording on X11. Pointer positions are sampled on "Orbeni.RecordingInput" about 60
// times a second (a move only when the position changed); button presses and releases come from the session's
// one raw input reader (x11::RawInputReader), on its thread, so that the interface thread never waits for them; the
// cursor image comes from XFixes, polled every 0.1 s on the main thread. Points are model points (origin
// bottom-left of the primary screen, y up). start() and stop() are called on the main thread; the handler is
// called on all three threads and must not wait for the main thread.
class SystemRecordingInput final : public RecordingInputSource {
 public:
  static constexpr std::chrono::microseconds pointerInterval{16667};
  static constexpr std::chrono::milliseconds shapeInterval{100};

  // `server` (which must outlive the input) gives the screens; none uses the capture platform's.
  explicit SystemRecordingInput(display::DisplayServer* server = nullptr);
  ~SystemRecordingInput() override;
  SystemRecordingInput(const SystemRecordingInput&) = delete;
  SystemRecordingInput& operator=(const SystemRecordingInput&) = delete;

  void start(Handler handler) override;
  void stop() override;

  // The mouse button of an X button number; none for the wheel (4 to 7) and for 0.
  static std::optional<RecordingEvents::MouseButton> button(std::uint32_t xButton);

  // X11 does not count clicks: a press continues a run when it is the same button, comes within the desktop's
  // double-click interval of the previous press and lies within a few pixels of it.
  class ClickCounter {
   public:
    explicit ClickCounter(std::chrono::milliseconds interval, int distance = 4)
        : interval_(interval), distance_(distance) {}
    // `time` is the X server's time in milliseconds (it wraps).
    int press(std::uint32_t xButton, QPoint pixel, std::uint32_t time);

   private:
    std::chrono::milliseconds interval_;
    int distance_;
    std::optional<std::uint32_t> button_;
    QPoint pixel_;
    std::uint32_t time_ = 0;
    int count_ = 0;
  };

 private:
  struct Sampling;
  struct ShapePoll;
  class Connection;
  class ButtonMonitor;

  display::DisplayServer* server_;
  std::shared_ptr<Sampling> sampling_;
  std::shared_ptr<Connection> connection_;  // pointer samples and cursor images; opened on first start
  QTimer* shapeTimer_ = nullptr;
  std::shared_ptr<ShapePoll> shapePoll_;
  std::shared_ptr<RecordingCursorTracker> tracker_;
  std::unique_ptr<ButtonMonitor> monitor_;
  // Last, so that it is drained and joined first.
  std::unique_ptr<DispatchQueue> queue_;
};

}  // namespace pictavo
