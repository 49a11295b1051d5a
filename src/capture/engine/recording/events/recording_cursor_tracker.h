#pragma once

#include "capture/engine/recording/events/recording_cursor_shape.h"
#include "capture/engine/recording/events/recording_input.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>

namespace pictavo {

// Turns the polled system cursor into shape events: one on the first poll and one whenever the image
// changes, never two in a row for the same image. Each distinct image is captured once. Main thread only.
class RecordingCursorTracker {
 public:
  using Capture = std::function<std::optional<RecordingCursorShape>(const RecordingCursorShape::Cursor&)>;

  RecordingCursorTracker() = default;

  // `cursor` is the current system cursor, none when there is none.
  std::optional<RecordingInputEvent> update(const std::optional<RecordingCursorShape::Cursor>& cursor);

  const std::map<std::int64_t, RecordingCursorShape>& shapes() const { return shapes_; }
  std::optional<std::int64_t> current() const { return current_; }
  bool hasStarted() const { return hasStarted_; }

  // Draws and encodes a new image (tests count the calls).
  Capture capture = &RecordingCursorShape::capture;

 private:
  static RecordingInputEvent shapeEvent(std::optional<RecordingCursorShape> shape);

  std::map<std::int64_t, RecordingCursorShape> shapes_;
  std::optional<std::int64_t> current_;
  bool hasStarted_ = false;
};

}  // namespace pictavo
