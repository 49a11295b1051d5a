#pragma once

#include "capture/engine/recording/events/recording_events.h"

#include <QByteArray>
#include <QPointF>
#include <QSizeF>

#include <cstdint>
#include <optional>

namespace pictavo {

// One captured cursor image. The fingerprint only tells images apart while recording; files name shapes by
// their position in the log instead.
struct RecordingCursorShape {
  std::optional<RecordingEvents::CursorKind> kind;
  QSizeF size;       // points
  QPointF hotspot;   // points from the image's top-left corner
  QByteArray png;    // rendered at 2 to 4 pixels per point
  std::int64_t fingerprint = 0;

  bool operator==(const RecordingCursorShape&) const = default;
};

}  // namespace pictavo
