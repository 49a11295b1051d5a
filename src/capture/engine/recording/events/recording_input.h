#pragma once

#include "capture/engine/recording/events/recording_cursor_shape.h"
#include "capture/engine/recording/events/recording_events.h"

#include <QPointF>

#include <functional>
#include <optional>
#include <variant>

namespace pictavo {

// Pointer input while recording. Points are global screen points, origin bottom-left of the main display,
// y up.
struct RecordingInputEvent {
  struct Move {
    QPointF point;
    bool operator==(const Move&) const = default;
  };
  struct Down {
    RecordingEvents::MouseButton button = RecordingEvents::MouseButton::left;
    QPointF point;
    int count = 1;
    bool operator==(const Down&) const = default;
  };
  struct Up {
    RecordingEvents::MouseButton button = RecordingEvents::MouseButton::left;
    bool operator==(const Up&) const = default;
  };
  struct Shape {
    std::optional<RecordingCursorShape> shape;
    bool operator==(const Shape&) const = default;
  };

  std::variant<Move, Down, Up, Shape> value;
  bool operator==(const RecordingInputEvent&) const = default;
};

// Where the recorder gets pointer input. The handler may be called on several threads.
class RecordingInputSource {
 public:
  using Handler = std::function<void(const RecordingInputEvent&)>;
  virtual ~RecordingInputSource() = default;
  virtual void start(Handler handler) = 0;
  virtual void stop() = 0;
};

}  // namespace pictavo
