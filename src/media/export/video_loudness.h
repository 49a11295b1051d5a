#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cmath>
#include <cstddef>
#include <memory>
#include <optional>

namespace pictavo {

// The measured level of a voice: integrated loudness (LUFS; none for silence or under 400 ms) and sample peak (dBFS;
// minus infinity for all-zero audio).
struct VideoLoudness {
  std::optional<double> integrated;
  double peak = -INFINITY;

  bool operator==(const VideoLoudness&) const = default;

  // The levelling gain in dB towards -16 LUFS, within ±12 dB, never raising the peak above -1 dBFS.
  double evenOutGain() const;

  // None when the peak is not finite: JSON has no minus infinity and a record written with null would not read
  // back.
  std::optional<nlohmann::json> toJson() const;
  // None without a numeric "peak".
  static std::optional<VideoLoudness> fromJson(const nlohmann::json& object);
};

// Integrated loudness (ITU-R BS.1770, through libebur128) and sample peak of 48 kHz float audio fed in pieces.
// A mono voice counts as both ears (dual mono), 3.01 dB above one channel of a pair.
class VideoLoudnessMeter {
 public:
  explicit VideoLoudnessMeter(int channels);
  ~VideoLoudnessMeter();
  VideoLoudnessMeter(const VideoLoudnessMeter&) = delete;
  VideoLoudnessMeter& operator=(const VideoLoudnessMeter&) = delete;

  int channels() const { return channels_; }
  // Interleaved samples; floats past the last whole frame are ignored.
  void process(const float* samples, std::size_t count);
  VideoLoudness loudness() const;

 private:
  struct State;
  int channels_;
  std::unique_ptr<State> state_;
  float peak_ = 0;
};

}  // namespace pictavo
