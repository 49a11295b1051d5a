#include "media/export/video_loudness.h"

#include <ebur128.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

namespace pictavo {

namespace {
constexpr int loudnessRate = 48000;
}

struct VideoLoudnessMeter::State {
  ebur128_state* meter = nullptr;
};

double VideoLoudness::evenOutGain() const {
  if (!integrated || !std::isfinite(*integrated)) return 0;
  double g = std::clamp(-16 - *integrated, -12.0, 12.0);
  if (g > 0 && std::isfinite(peak)) g = std::min(g, std::max(-1 - peak, 0.0));
  return g;
}

std::optional<nlohmann::json> VideoLoudness::toJson() const {
  if (!std::isfinite(peak)) return std::nullopt;
  nlohmann::json object = {{"peak", peak}};
  if (integrated && std::isfinite(*integrated)) object["integrated"] = *integrated;
  return object;
}

std::optional<VideoLoudness> VideoLoudness::fromJson(const nlohmann::json& object) {
  if (!object.is_object()) return std::nullopt;
  const auto peak = object.find("peak");
  if (peak == object.end() || !peak->is_number()) return std::nullopt;
  VideoLoudness loudness{std::nullopt, peak->get<double>()};
  if (const auto integrated = object.find("integrated"); integrated != object.end() && integrated->is_number())
    loudness.integrated = integrated->get<double>();
  return loudness;
}

VideoLoudnessMeter::VideoLoudnessMeter(int channels)
    : channels_(std::clamp(channels, 1, 8)), state_(std::make_unique<State>()) {
  state_->meter = ebur128_init(unsigned(channels_), loudnessRate, EBUR128_MODE_I);
  // Every channel weighs 1: no surround weighting of the fourth and fifth, and no dual-mono weight, which would
  // raise every block before the absolute gate; a mono track's offset goes on the final value instead.
  if (state_->meter)
    for (int c = 0; c < channels_; ++c) ebur128_set_channel(state_->meter, unsigned(c), EBUR128_LEFT);
}

VideoLoudnessMeter::~VideoLoudnessMeter() {
  if (state_->meter) ebur128_destroy(&state_->meter);
}

void VideoLoudnessMeter::process(const float* samples, std::size_t count) {
  const std::size_t frames = samples ? count / std::size_t(channels_) : 0;
  if (frames == 0) return;
  for (std::size_t i = 0; i < frames * std::size_t(channels_); ++i) peak_ = std::max(peak_, std::abs(samples[i]));
  if (state_->meter) ebur128_add_frames_float(state_->meter, samples, frames);
}

VideoLoudness VideoLoudnessMeter::loudness() const {
  VideoLoudness result;
  result.peak = peak_ > 0 ? 20 * std::log10(double(peak_)) : -INFINITY;
  double integrated = 0;
  if (state_->meter && ebur128_loudness_global(state_->meter, &integrated) == EBUR128_SUCCESS &&
      std::isfinite(integrated))
    result.integrated = channels_ == 1 ? integrated + 10 * std::log10(2.0) : integrated;
  return result;
}

}  // namespace pictavo
