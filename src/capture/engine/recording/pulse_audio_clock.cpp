#include "capture/engine/recording/pulse_audio_clock.h"

#include <algorithm>
#include <vector>

namespace pictavo {

MediaTime PulseRecordTiming::nextFrameCaptured() const {
  const std::int64_t queuedNs = (writeFrame - readFrame) * 1'000'000'000 / rate;
  return received - MediaTime::nanoseconds((transportUs + sourceUs - sinkUs) * 1000 + queuedNs);
}

void PulseAudioClock::observe(std::int64_t frame, MediaTime captured) {
  answers_.push_back(captured - position(frame));
  if (answers_.size() > std::size_t(judgedAnswers)) answers_.pop_front();
  std::vector<MediaTime> sorted(answers_.begin(), answers_.end());
  std::ranges::nth_element(sorted, sorted.begin() + std::ptrdiff_t(sorted.size() / 2));
  const MediaTime median = sorted[sorted.size() / 2];
  if (!offset_) {
    offset_ = median;
    return;
  }
  const MediaTime drift = median - *offset_;
  if (drift > driftBound || drift < MediaTime() - driftBound) offset_ = median;
}

std::optional<MediaTime> PulseAudioClock::at(std::int64_t frame) const {
  if (!offset_) return std::nullopt;
  return *offset_ + position(frame);
}

}  // namespace pictavo
