#pragma once

#include "media/scene/video_edit.h"

#include <vector>

namespace pictavo {

struct RecordingEvents;

// Suggestions computed from a recording's input events.
namespace VideoAutoEdits {

// Zooms that move in where the user clicked, normalised for the duration.
std::vector<VideoZoom> zoomsFromClicks(const RecordingEvents& events, VideoZoomMotion motion, double duration);
// New 2x speed-ups over typing runs longer than 2 s that touch no existing speed-up or cut.
std::vector<VideoSpeed> speedUpTyping(const VideoEdit& edit, const RecordingEvents& events, double duration);

}  // namespace VideoAutoEdits
}  // namespace pictavo
