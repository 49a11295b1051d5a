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

const std::vector<QSizeF>& presets();

struct WindowInfo {
  std::int32_t processID = 0;
  QRectF bounds;  // global points, origin top-left of the primary screen, y down
};

// X11 has no accessibility trust to ask for: true.
std::function<bool()>& isTrusted();
using Resize = std::function<Result(std::uint32_t windowID, QSizeF size, QRectF visibleFrame)>;
Resize& resize();

Result resizeWindow(std::uint32_t windowID, QSizeF size, QRectF visibleFrame);
// The frame of `size` keeping `window`'s top-left corner, moved just enough to lie inside `visibleFrame`.
Result plannedFrame(const QRectF& window, QSizeF size, const QRectF& visibleFrame);
std::optional<WindowInfo> windowInfo(std::uint32_t windowID);
Result apply(const QRectF& planned, std::uint32_t windowID);
bool isSize(const QRectF& frame, QSizeF size);

}  // namespace RecordingWindowSize
}  // namespace pictavo
