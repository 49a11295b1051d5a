#include "capture/engine/recording/events/recording_cursor_tracker.h"

namespace pictavo {

RecordingInputEvent RecordingCursorTracker::shapeEvent(std::optional<RecordingCursorShape> shape) {
  return RecordingInputEvent{RecordingInputEvent::Shape{std::move(shape)}};
}

std::optional<RecordingInputEvent> RecordingCursorTracker::update(
    const std::optional<RecordingCursorShape::Cursor>& cursor) {
  if (!cursor) {
    if (hasStarted_ && !current_) return std::nullopt;
    current_.reset();
    hasStarted_ = true;
    return shapeEvent(std::nullopt);
  }

  const std::optional<std::int64_t> print = RecordingCursorShape::fingerprintOf(*cursor);
  if (hasStarted_) {
    if (!print) {
      if (!current_) return std::nullopt;
      current_.reset();
      return shapeEvent(std::nullopt);
    }
    if (print == current_) return std::nullopt;
    current_ = print;
  } else {
    hasStarted_ = true;
    current_ = print;
    if (!print) return shapeEvent(std::nullopt);
  }

  if (auto known = shapes_.find(*print); known != shapes_.end()) return shapeEvent(known->second);
  std::optional<RecordingCursorShape> captured = capture ? capture(*cursor) : std::nullopt;
  if (!captured) return shapeEvent(std::nullopt);
  shapes_.emplace(*print, *captured);
  return shapeEvent(std::move(captured));
}

}  // namespace pictavo
