#pragma once

#include <QRectF>
#include <QSizeF>

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <vector>

namespace pictavo {

// Resizes another application's window to a preset size before it is recorded, keeping its top-left corner
// inside the screen's visible frame. On X11 through the window manager (EWMH); nothing of it works on Wayland.
namespace RecordingWindowSize {

enum class Failure { notAllowed, notFound, fixedSize, tooLarge };
using Result = std::expected<QRectF, Failure>;  // the frame after the change, global points, origin bottom-left
// Called once on the main thread with the outcome.
using Completion = std::function<void(Result)>;

// How long the window manager is given to carry a resize out, and how often the window is read meanwhile.
inline constexpr int readBackMilliseconds = 500;
inline constexpr int readBackInterval = 20;

const std::vector<QSizeF>& presets();

struct WindowInfo {
  std::int32_t processID = 0;
  QRectF bounds;  // global points, origin top-left of the primary screen, y down
};

// X11 has no accessibility trust to ask for: true.
std::function<bool()>& isTrusted();
// Main thread; it never waits there: the window is read back on the main queue's timer until it settles or the
// read-back time is up, and `done` then has the outcome. A failure found at once is answered at once.
using Resize = std::function<void(std::uint32_t windowID, QSizeF size, QRectF visibleFrame, Completion done)>;
Resize& resize();

void resizeWindow(std::uint32_t windowID, QSizeF size, QRectF visibleFrame, Completion done);
// The frame of `size` keeping `window`'s top-left corner, moved just enough to lie inside `visibleFrame`.
Result plannedFrame(const QRectF& window, QSizeF size, const QRectF& visibleFrame);
std::optional<WindowInfo> windowInfo(std::uint32_t windowID);
void apply(const QRectF& planned, std::uint32_t windowID, Completion done);
bool isSize(const QRectF& frame, QSizeF size);

}  // namespace RecordingWindowSize
}  // namespace pictavo
