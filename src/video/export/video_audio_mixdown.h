#pragma once

#include "video/export/video_edit_composition.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

namespace pictavo {

// The sound of an edited recording as one stereo track: every kept stretch of every included track at its
// output place, with its volume and gain stage, and the click sound at the recorded clicks.
namespace VideoAudioMixdown {

// Where one audio track of the composition is read from: a movie or sound file and its audio track index.
struct TrackSource {
  std::filesystem::path file;
  int track = 0;
};

struct Inputs {
  const VideoEditComposition* composition = nullptr;
  std::vector<TrackSource> sources;  // one per composition audio track
  std::function<double(RecordingAudioRole)> gain;
  std::vector<float> clickSound;     // mono 48 kHz
  std::function<bool()> cancelled;
};

// Interleaved stereo 48 kHz samples, one per composition tick; none when cancelled. A track that cannot be read
// stays silent.
std::optional<std::vector<float>> render(const Inputs& inputs);

}  // namespace VideoAudioMixdown
}  // namespace pictavo
