#pragma once

// What the assistant tools see of the screen, the recording session and the interactive captures. Each
// interface has a live implementation in the application and fakes in tests; the tools never reach the
// capture services directly.

#include "assistant/server/mcp_tool_result.h"

#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <cstdint>
#include <expected>
#include <functional>
#include <vector>

namespace pictavo {

// Rectangles and points below are in global points, origin at the bottom-left of the primary display, y up.

struct MCPDisplay {
  std::uint32_t id = 0;
  QString name;
  QRectF frame;
  double scale = 1;
  bool isMain = false;  // the frame's origin is (0, 0)
  bool operator==(const MCPDisplay&) const = default;
};

struct MCPWindow {
  std::uint32_t id = 0;
  QString app;  // empty when the window system names none
  std::int32_t pid = 0;
  QString title;
  QRectF frame;
  bool operator==(const MCPWindow&) const = default;
};

struct MCPFailure {
  std::string message;
  MCPErrorKind kind = MCPErrorKind::failed;
  bool operator==(const MCPFailure&) const = default;
};

class MCPCaptureSource {
 public:
  struct WindowImage {
    QImage image;
    double scale = 1;  // pixels per point
  };
  using DisplayCompletion = std::function<void(std::expected<QImage, MCPFailure>)>;
  using WindowCompletion = std::function<void(std::expected<WindowImage, MCPFailure>)>;

  virtual ~MCPCaptureSource() = default;
  // Preflights only; they never prompt.
  virtual bool canCaptureScreen() const = 0;
  virtual bool canPostEvents() const = 0;
  virtual QPointF pointerLocation() const = 0;
  virtual std::vector<MCPDisplay> displays() const = 0;
  // Front to back, without this application's own windows.
  virtual std::vector<MCPWindow> windows() const = 0;
  // Whether the desktop lists windows at all (not on Wayland): an empty list then means none are open.
  virtual bool canListWindows() const { return true; }
  // Completions run once, on whatever thread the capture service reports from.
  virtual void captureDisplay(const MCPDisplay& display, bool showsCursor, DisplayCompletion completion) = 0;
  virtual void captureWindow(const MCPWindow& window, bool showsCursor, bool shadow,
                             WindowCompletion completion) = 0;
};

// The recording session's state as the tools read it.
struct MCPRecordingState {
  enum class Phase { idle, selecting, countdown, starting, recording, paused, finishing };
  Phase phase = Phase::idle;
  int secondsLeft = 0;  // during the countdown
  bool isIdle() const { return phase == Phase::idle; }
  bool operator==(const MCPRecordingState&) const = default;
};

// The recording session's own types; the recording subsystem defines them.
struct RecordingTarget;
struct RecordingOptions;

class MCPRecorder {
 public:
  virtual ~MCPRecorder() = default;
  virtual MCPRecordingState state() const = 0;
  virtual double elapsed() const = 0;
  // The running recording's target; none when idle.
  virtual const RecordingTarget* target() const = 0;
  virtual bool start(const RecordingTarget& target, const RecordingOptions& options) = 0;
  // The same path as the user's own stop command.
  virtual void stop() = 0;
  virtual void cancel() = 0;
  // Why the last recording that was to start did not, as the user was told; empty when none failed.
  virtual std::string lastStartFailure() const { return {}; }
  // Why the last recording stopped before it was asked to (a full disk, a closed window), as the user was told;
  // empty when it stopped as asked.
  virtual std::string lastStopReason() const { return {}; }
  // The card the start waits on the user for (a missing camera, a device permission); empty when none shows.
  virtual std::string waitingPrompt() const { return {}; }
};

class MCPInteractiveCapture {
 public:
  virtual ~MCPInteractiveCapture() = default;
  virtual bool beginAreaCapture(bool copyToClipboard, double delay) = 0;
  virtual bool isAreaCaptureBusy() const = 0;
  virtual void cancelAreaCapture() = 0;
  virtual bool beginScrollingCapture(const MCPDisplay& display, const QImage& firstFrame, const QRectF& region) = 0;
  virtual bool isScrollingCaptureBusy() const = 0;
  virtual bool isAutoScrolling() const = 0;
  virtual void finishScrollingCapture() = 0;
  // Why the scrolling capture stopped scrolling before the end of its page, as its panel warns; empty when it
  // has no problem.
  virtual std::string scrollingProblem() const { return {}; }
};

// The messages the live capture adapters fail with; they name the tool that recovers.
namespace MCPCaptureMessages {
std::string displayGone(std::uint32_t displayID);
std::string ownWindowsInShot();
std::string screenNotCaptured();
std::string windowNotCaptured(std::uint32_t windowID);
}  // namespace MCPCaptureMessages

}  // namespace pictavo
