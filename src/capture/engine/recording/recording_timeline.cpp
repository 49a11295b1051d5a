#include "capture/engine/recording/recording_timeline.h"

#include <algorithm>
#include <cmath>

namespace pictavo {

void RecordingTimeline::beginPause(MediaTime at) {
  if (!pauses.empty() && !pauses.back().end) return;
  pauses.push_back({at, std::nullopt});
}

void RecordingTimeline::endPause(MediaTime at) {
  if (pauses.empty() || pauses.back().end) return;
  pauses.back().end = std::max(at, pauses.back().start);
}

bool RecordingTimeline::isPaused(MediaTime at) const {
  return std::ranges::any_of(pauses, [&](const Pause& p) { return p.start <= at && (!p.end || at < *p.end); });
}

MediaTime RecordingTimeline::outputTime(MediaTime source) const {
  MediaTime out = source;
  for (const Pause& p : pauses) {
    if (p.end && *p.end <= source) out = out - (*p.end - p.start);
  }
  return out;
}

std::optional<double> RecordingTimeline::elapsed(MediaTime at) const {
  if (!start) return std::nullopt;
  MediaTime q = at;
  for (const Pause& p : pauses) {
    if (p.start <= at && (!p.end || at < *p.end)) {
      q = p.start;
      break;
    }
  }
  const double seconds = (outputTime(q) - *start).seconds();
  return std::isnan(seconds) || seconds < 0 ? 0.0 : seconds;
}

}  // namespace pictavo
