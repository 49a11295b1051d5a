#pragma once

#include "media/scene/video_pointer_glyph.h"

#include <memory>
#include <vector>

namespace pictavo {

struct RecordingEvents;

// The pointer's picture over source time; a change without a glyph hides the pointer from then on.
struct VideoPointerShapes {
  struct Change {
    double time = 0;
    std::shared_ptr<const VideoPointerGlyph> glyph;
  };
  static constexpr double shortestShape = 0.08;

  std::vector<Change> changes;  // ascending

  VideoPointerShapes() = default;
  explicit VideoPointerShapes(const RecordingEvents& events);

  // The glyph at a moment: the arrow before any change is known; none while hidden.
  std::shared_ptr<const VideoPointerGlyph> glyph(double t) const;
};

}  // namespace pictavo
