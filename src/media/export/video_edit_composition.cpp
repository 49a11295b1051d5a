#include "media/export/video_edit_composition.h"

#include "media/export/video_scene_source.h"

#include <algorithm>
#include <cmath>

namespace pictavo {

namespace {

std::int64_t partTime(double seconds) {
  return std::llround(seconds * 6000) * VideoEditComposition::partTicks;
}

const VideoEditComposition::Segment* segmentAt(const std::vector<VideoEditComposition::Segment>& segments,
                                               std::int64_t at) {
  const auto after = std::upper_bound(segments.begin(), segments.end(), at,
                                      [](std::int64_t t, const auto& s) { return t < s.outputStart; });
  if (after == segments.begin()) return nullptr;
  const auto& segment = *std::prev(after);
  return at < segment.outputStart + segment.outputLength ? &segment : nullptr;
}

std::optional<double> sourceOf(const std::vector<VideoEditComposition::Segment>& segments, double output) {
  if (!std::isfinite(output)) return std::nullopt;
  const auto at = std::int64_t(std::floor(output * VideoEditComposition::ticksPerSecond));
  const auto* segment = segmentAt(segments, at);
  if (!segment) return std::nullopt;
  return (double(segment->sourceStart) + double(at - segment->outputStart) * segment->rate()) /
         VideoEditComposition::ticksPerSecond;
}

}  // namespace

std::expected<VideoEditComposition, VideoExportError> VideoEditComposition::make(const Inputs& inputs,
                                                                                 const VideoTimeMap& map) {
  if (!inputs.hasVideo) return std::unexpected(VideoExportError::noVideo());
  VideoEditComposition made;
  for (std::size_t i = 0; i < inputs.audioRoles.size(); ++i)
    if (!inputs.includes || inputs.includes(inputs.audioRoles[i]))
      made.audio.push_back({int(i), inputs.audioRoles[i], {}});
  std::vector<Segment> camera;
  std::int64_t cameraStart = 0, cameraEnd = 0;
  if (inputs.camera) {
    cameraStart = partTime(inputs.camera->first);
    cameraEnd = cameraStart + partTime(inputs.camera->second);
  }
  std::int64_t cursor = 0;
  const std::size_t parts = std::min(map.parts.size(), map.rates.size());
  for (std::size_t i = 0; i < parts; ++i) {
    const std::int64_t a = partTime(map.parts[i].lower), b = partTime(map.parts[i].upper);
    const double rate = map.rates[i];
    const std::int64_t length = b - a;
    // A sped-up part is one scaled stretch: video, camera and silence alike.
    const std::int64_t scaled = rate == 1.0 ? length : partTime((map.parts[i].upper - map.parts[i].lower) / rate);
    auto place = [&](std::int64_t outputOffset, std::int64_t sourceStart, std::int64_t sourceLength) {
      const double k = length > 0 ? double(scaled) / double(length) : 1;
      return Segment{cursor + std::llround(outputOffset * k), std::llround(sourceLength * k), sourceStart, sourceLength};
    };
    made.video.push_back(place(0, a, length));
    if (inputs.camera) {
      const std::int64_t from = std::max(a, cameraStart), to = std::min(b, cameraEnd);
      if (to > from) camera.push_back(place(from - a, from - cameraStart, to - from));
    }
    if (rate == 1.0)
      for (AudioTrack& track : made.audio) track.segments.push_back(place(0, a, length));
    cursor += scaled;
  }
  made.length = cursor;
  if (!camera.empty()) made.camera = std::move(camera);
  if (inputs.clicks && inputs.clicks->first > 0) {
    std::vector<double> times;
    for (double t : inputs.clicks->second)
      if (std::isfinite(t) && std::any_of(map.parts.begin(), map.parts.end(),
                                          [t](const auto& p) { return p.lower <= t && t <= p.upper; }))
        times.push_back(t);
    std::sort(times.begin(), times.end());
    Clicks clicks{inputs.clicks->first, {}};
    std::int64_t lastEnd = 0;
    for (double t : times) {
      const std::int64_t at = std::llround(map.outputTime(t) * ticksPerSecond);
      if (at >= lastEnd && at + clicks.soundLength <= made.length) {
        clicks.starts.push_back(at);
        lastEnd = at + clicks.soundLength;
      }
    }
    if (!clicks.starts.empty()) made.clicks = std::move(clicks);
  }
  return made;
}

std::optional<double> VideoEditComposition::sourceTime(double output) const { return sourceOf(video, output); }

std::optional<double> VideoEditComposition::cameraTime(double output) const {
  return camera ? sourceOf(*camera, output) : std::nullopt;
}

std::optional<std::vector<VideoEditComposition::MixInput>> VideoEditComposition::audioMix(
    const std::function<double(RecordingAudioRole)>& gain) const {
  std::vector<MixInput> inputs;
  for (std::size_t i = 0; i < audio.size(); ++i) {
    const auto track = VideoAudioGain::mix(gain(audio[i].role));
    inputs.push_back({int(i), track.volume, track.tap});
  }
  if (clicks) inputs.push_back({std::nullopt, clickVolume, std::nullopt});
  if (inputs.empty()) return std::nullopt;
  return inputs;
}

int VideoEditComposition::frameRate(int requested) { return requested < 2 ? 1 : std::min(requested, 120); }

int VideoEditComposition::prepare(VideoSceneSource& scene, int requestedRate) {
  const int fps = frameRate(requestedRate);
  scene.setFrameDuration(1.0 / fps);
  return fps;
}

}  // namespace pictavo
