#pragma once

#include "media/export/video_edit_composition.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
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
  // The output tick the mix starts at; the sources are sought there rather than read through.
  std::int64_t start = 0;
  // The gains are asked again for every piece (a preview whose sliders move); every track is read, even at 0.
  bool liveGains = false;
};

// The mix made piece by piece in output order, each source track read once as it goes (the tracks of one file
// through one handle on it), so that it holds a piece's worth of sound however long the recording. Opening reads
// the sound files.
class Stream {
 public:
  explicit Stream(Inputs inputs);
  ~Stream();
  Stream(const Stream&) = delete;
  Stream& operator=(const Stream&) = delete;

  // The next `frames` ticks of the mix (fewer at its end) as interleaved stereo 48 kHz samples; none once the mix
  // has ended or when cancelled. A track that cannot be read stays silent.
  std::optional<std::vector<float>> next(std::size_t frames);
  // The output tick of the next piece.
  std::int64_t position() const { return position_; }

 private:
  class TrackFeed;
  void addClicks(float volume, std::int64_t from, std::vector<float>& out);

  Inputs inputs_;
  std::optional<std::vector<VideoEditComposition::MixInput>> mix_;
  std::vector<std::unique_ptr<TrackFeed>> feeds_;  // one per mix input; none for the clicks and skipped tracks
  std::int64_t position_ = 0;                      // output tick of the next piece
  std::size_t click_ = 0;                          // first click still sounding at `position_`
};

}  // namespace VideoAudioMixdown
}  // namespace pictavo
