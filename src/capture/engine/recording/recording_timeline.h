#pragma once

#include "capture/engine/recording/media_time.h"

#include <optional>
#include <vector>

namespace pictavo {

// Maps capture-clock times to movie time: where the movie started and where the user paused. Samples inside
// a pause are left out and later ones move back by the length of every closed pause.
struct RecordingTimeline {
  struct Pause {
    MediaTime start;
    std::optional<MediaTime> end;  // none while the pause is open
    bool operator==(const Pause&) const = default;
  };

  std::optional<MediaTime> start;  // the source time of the first written frame
  std::vector<Pause> pauses;       // in the order they began; only the last may be open

  // A second pause while one is open is ignored.
  void beginPause(MediaTime at);
  // Closes the open pause at the later of `at` and its start.
  void endPause(MediaTime at);
  bool isPaused(MediaTime at) const;
  MediaTime outputTime(MediaTime source) const;
  // Seconds of movie time at a source time; none before the first frame.
  std::optional<double> elapsed(MediaTime at) const;

  bool operator==(const RecordingTimeline&) const = default;
};

}  // namespace pictavo
