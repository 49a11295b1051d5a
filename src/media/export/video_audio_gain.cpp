#include "media/export/video_audio_gain.h"

#include <algorithm>
#include <cmath>

namespace pictavo {

float VideoAudioGain::softClip(float x) {
  const float magnitude = std::abs(x);
  if (!(magnitude > knee)) return x;
  const float width = ceiling - knee;
  const float shaped = knee + width * std::tanh((magnitude - knee) / width);
  return std::copysign(shaped, x);
}

void VideoAudioGain::process(float* samples, std::size_t count) const {
  float loudest = 0;
  for (std::size_t i = 0; i < count; ++i) {
    samples[i] *= gain_;
    loudest = std::max(loudest, std::abs(samples[i]));
  }
  if (!(loudest > knee)) return;
  for (std::size_t i = 0; i < count; ++i) samples[i] = softClip(samples[i]);
}

void VideoAudioGain::process(std::int16_t* samples, std::size_t count) const {
  for (std::size_t i = 0; i < count; ++i) {
    const float x = softClip(float(samples[i]) * (1.0f / 32768) * gain_);
    samples[i] = std::int16_t(std::clamp(std::round(x * 32767.0f), -32768.0f, 32767.0f));
  }
}

VideoTrackMix VideoAudioGain::mix(double gain) {
  const double g = gain >= 0 ? gain : 0;  // NaN fails the comparison too
  VideoTrackMix track{float(std::min(g, 1.0)), std::nullopt};
  if (g > tapThreshold) track.tap = VideoAudioGain(g);
  return track;
}

double VideoAudioGain::gain(const VideoEdit& edit, RecordingAudioRole role,
                            const std::optional<VideoLoudness>& loudness) {
  if (role == RecordingAudioRole::microphone ? edit.mutesMicrophone : edit.mutesSystemAudio) return 0;
  if (role == RecordingAudioRole::systemAudio) return edit.systemVolume;
  if (loudness && edit.evensOutVoice) return edit.microphoneVolume * std::pow(10.0, loudness->evenOutGain() / 20);
  return edit.microphoneVolume;
}

}  // namespace pictavo
