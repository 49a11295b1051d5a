#pragma once

#include "media/export/recording_audio_role.h"
#include "media/export/video_loudness.h"
#include "media/scene/video_edit.h"

#include <cstddef>
#include <cstdint>
#include <optional>

namespace pictavo {

// A track's gain stage ahead of the mix: a factor above unity with a soft clipper that stays under -1 dBFS.
class VideoAudioGain {
 public:
  static constexpr float knee = 0.708f;     // about -3 dBFS
  static constexpr float ceiling = 0.891f;  // about -1 dBFS
  static constexpr double tapThreshold = 1.001;

  explicit VideoAudioGain(double gain) : gain_(float(gain)) {}
  float gain() const { return gain_; }

  void process(float* samples, std::size_t count) const;
  // 16-bit samples scaled, clipped and rounded half away from zero.
  void process(std::int16_t* samples, std::size_t count) const;

  static float softClip(float x);

  // How a gain reaches a track of the mix: its volume (the gain capped at 1, negative and NaN as 0) and, above
  // 1.001, a gain stage carrying the whole factor.
  static struct VideoTrackMix mix(double gain);

  // The linear gain an edit gives a track: muted 0; system audio its volume; the microphone its volume, levelled
  // by the voice's loudness when the edit evens it out.
  static double gain(const VideoEdit& edit, RecordingAudioRole role, const std::optional<VideoLoudness>& loudness);

 private:
  float gain_;
};

struct VideoTrackMix {
  float volume = 1;
  std::optional<VideoAudioGain> tap;
};

}  // namespace pictavo
