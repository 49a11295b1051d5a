#include "video/export/video_audio_mixdown.h"

#include "video/export/movie_reader.h"

#include <algorithm>

namespace pictavo::VideoAudioMixdown {

namespace {

// Adds one source track's kept stretches into the mix. Kept audio runs at rate 1 and in source order, so the
// track is read once from its start.
bool mixTrack(const Inputs& inputs, const VideoEditComposition::AudioTrack& track, const TrackSource& source,
              const VideoEditComposition::MixInput& mix, std::vector<float>& out) {
  auto reader = MovieReader::openSound(source.file);
  if (!reader) return true;
  const auto& segments = track.segments;
  std::size_t segment = 0;
  std::int64_t position = 0;  // source sample of the piece's first frame
  std::vector<float> piece;
  const std::int64_t length = std::int64_t(out.size() / 2);
  bool stopped = false;
  // A mono voice plays at full level on both sides, as its loudness is measured (dual mono); a resampler's
  // upmix would lower it by 3 dB.
  const bool mono = (*reader)->audioChannels(source.track) == 1;
  std::vector<float> doubled;
  (*reader)->readAudio(source.track, mono ? 1 : 2, [&](const float* input, std::size_t frames) {
    if (inputs.cancelled && inputs.cancelled()) {
      stopped = true;
      return false;
    }
    const float* samples = input;
    if (mono) {
      doubled.resize(frames * 2);
      for (std::size_t i = 0; i < frames; ++i) doubled[2 * i] = doubled[2 * i + 1] = input[i];
      samples = doubled.data();
    }
    const std::int64_t begin = position, end = position + std::int64_t(frames);
    position = end;
    while (segment < segments.size() && segments[segment].sourceStart + segments[segment].sourceLength <= begin)
      ++segment;
    for (std::size_t k = segment; k < segments.size() && segments[k].sourceStart < end; ++k) {
      const auto& s = segments[k];
      const std::int64_t from = std::max(begin, s.sourceStart);
      const std::int64_t to = std::min(end, s.sourceStart + s.sourceLength);
      if (to <= from) continue;
      piece.assign(samples + (from - begin) * 2, samples + (to - begin) * 2);
      for (float& v : piece) v *= mix.volume;
      if (mix.tap) mix.tap->process(piece.data(), piece.size());
      const std::int64_t at = s.outputStart + (from - s.sourceStart);
      for (std::int64_t i = 0; i < to - from && at + i < length; ++i) {
        out[std::size_t(at + i) * 2] += piece[std::size_t(i) * 2];
        out[std::size_t(at + i) * 2 + 1] += piece[std::size_t(i) * 2 + 1];
      }
    }
    return segment < segments.size();
  });
  return !stopped;
}

}  // namespace

std::optional<std::vector<float>> render(const Inputs& inputs) {
  const VideoEditComposition& composition = *inputs.composition;
  std::vector<float> out(std::size_t(std::max<std::int64_t>(composition.length, 0)) * 2, 0.0f);
  const auto mix = composition.audioMix(inputs.gain ? inputs.gain : [](RecordingAudioRole) { return 1.0; });
  if (!mix) return out;
  for (const auto& input : *mix) {
    if (inputs.cancelled && inputs.cancelled()) return std::nullopt;
    if (input.audioTrack) {
      const std::size_t i = std::size_t(*input.audioTrack);
      if (i >= inputs.sources.size() || input.volume <= 0) continue;
      if (!mixTrack(inputs, composition.audio[i], inputs.sources[i], input, out)) return std::nullopt;
    } else if (composition.clicks) {
      const auto& sound = inputs.clickSound;
      const std::int64_t length = composition.length;
      for (std::int64_t start : composition.clicks->starts)
        for (std::size_t i = 0; i < sound.size() && start + std::int64_t(i) < length; ++i) {
          const float v = sound[i] * input.volume;
          out[std::size_t(start + std::int64_t(i)) * 2] += v;
          out[std::size_t(start + std::int64_t(i)) * 2 + 1] += v;
        }
    }
  }
  return out;
}

}  // namespace pictavo::VideoAudioMixdown
