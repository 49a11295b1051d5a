#include "video/export/video_audio_mixdown.h"

#include "video/export/movie_reader.h"

#include <algorithm>
#include <map>

namespace pictavo::VideoAudioMixdown {

// One recorded track of the mix. Kept audio runs at rate 1 and in source order, so the track is read once from its
// start, holding only what the current piece of the mix needs.
class Stream::TrackFeed {
 public:
  TrackFeed(const VideoEditComposition::AudioTrack& track, const VideoEditComposition::MixInput& mix,
            std::unique_ptr<MovieReader::AudioStream> stream)
      : segments_(track.segments), mix_(mix), stream_(std::move(stream)), mono_(stream_ && stream_->channels() == 1) {}

  // A mono voice plays at full level on both sides, as its loudness is measured (dual mono); a resampler's upmix
  // would lower it by 3 dB.
  static int channels(int stored) { return stored == 1 ? 1 : 2; }

  // Adds the track's sound at output ticks from `from` on into the interleaved stereo `out`.
  void addInto(std::int64_t from, std::vector<float>& out) {
    const std::int64_t to = from + std::int64_t(out.size() / 2);
    while (segment_ < segments_.size() && segments_[segment_].outputStart + segments_[segment_].sourceLength <= from)
      ++segment_;
    // Past its last stretch the track lets go of its handle, so that tracks read beside it queue nothing for it.
    if (segment_ == segments_.size()) stream_.reset();
    for (std::size_t k = segment_; k < segments_.size() && segments_[k].outputStart < to; ++k) {
      const auto& s = segments_[k];
      const std::int64_t begin = std::max(from, s.outputStart), end = std::min(to, s.outputStart + s.sourceLength);
      if (end <= begin) continue;
      const std::int64_t sourceBegin = s.sourceStart + (begin - s.outputStart);
      reach(sourceBegin, sourceBegin + (end - begin));
      const std::int64_t heldStart = readEnd_ - std::int64_t(held_.size() / 2);
      const std::int64_t available = std::min(readEnd_, sourceBegin + (end - begin)) - sourceBegin;
      if (available <= 0) continue;
      const auto first = held_.begin() + (sourceBegin - heldStart) * 2;
      piece_.assign(first, first + available * 2);
      for (float& v : piece_) v *= mix_.volume;
      if (mix_.tap) mix_.tap->process(piece_.data(), piece_.size());
      float* target = out.data() + (begin - from) * 2;
      for (std::size_t i = 0; i < piece_.size(); ++i) target[i] += piece_[i];
    }
  }

 private:
  // Source frames [from, to) into `held_`, as far as the track reaches; what lies before `from` is let go.
  void reach(std::int64_t from, std::int64_t to) {
    const std::int64_t heldStart = readEnd_ - std::int64_t(held_.size() / 2);
    if (from > heldStart)
      held_.erase(held_.begin(), held_.begin() + std::min(from - heldStart, std::int64_t(held_.size() / 2)) * 2);
    while (readEnd_ < to && stream_) {
      const auto piece = stream_->next();
      if (piece.empty()) {
        stream_.reset();
        break;
      }
      const std::int64_t frames = std::int64_t(mono_ ? piece.size() : piece.size() / 2);
      const std::int64_t skipped = std::clamp<std::int64_t>(from - readEnd_, 0, frames);
      readEnd_ += frames;
      if (mono_) {
        for (std::int64_t i = skipped; i < frames; ++i) held_.insert(held_.end(), 2, piece[std::size_t(i)]);
      } else {
        held_.insert(held_.end(), piece.begin() + skipped * 2, piece.end());
      }
    }
  }

  const std::vector<VideoEditComposition::Segment>& segments_;
  VideoEditComposition::MixInput mix_;
  std::unique_ptr<MovieReader::AudioStream> stream_;
  bool mono_;
  std::size_t segment_ = 0;   // first segment not yet wholly mixed
  std::vector<float> held_;   // stereo source samples read and not yet let go, ending at `readEnd_`
  std::int64_t readEnd_ = 0;  // source frame after the last one read
  std::vector<float> piece_;
};

Stream::Stream(Inputs inputs) : inputs_(std::move(inputs)) {
  const VideoEditComposition& composition = *inputs_.composition;
  mix_ = composition.audioMix(inputs_.gain ? inputs_.gain : [](RecordingAudioRole) { return 1.0; });
  if (!mix_) return;
  // The tracks each file gives, read side by side through one handle on it.
  std::map<std::filesystem::path, std::vector<std::size_t>> files;  // mix inputs by source file
  for (std::size_t k = 0; k < mix_->size(); ++k) {
    const auto& input = (*mix_)[k];
    if (!input.audioTrack) continue;
    const std::size_t i = std::size_t(*input.audioTrack);
    if (i < inputs_.sources.size() && input.volume > 0) files[inputs_.sources[i].file].push_back(k);
  }
  feeds_.resize(mix_->size());
  for (const auto& [file, mixed] : files) {
    std::vector<int> tracks;
    for (std::size_t k : mixed) tracks.push_back(inputs_.sources[std::size_t(*(*mix_)[k].audioTrack)].track);
    auto streams = MovieReader::openAudio(file, tracks, TrackFeed::channels);
    for (std::size_t n = 0; n < mixed.size(); ++n) {
      const auto& input = (*mix_)[mixed[n]];
      feeds_[mixed[n]] =
          std::make_unique<TrackFeed>(composition.audio[std::size_t(*input.audioTrack)], input, std::move(streams[n]));
    }
  }
}

Stream::~Stream() = default;

std::optional<std::vector<float>> Stream::next(std::size_t frames) {
  if (inputs_.cancelled && inputs_.cancelled()) return std::nullopt;
  const std::int64_t length = inputs_.composition->length;
  if (position_ >= length || frames == 0) return std::nullopt;
  const auto count = std::min(std::int64_t(frames), length - position_);
  std::vector<float> out(std::size_t(count) * 2, 0.0f);
  // Inputs add up in the mix's order, sample by sample, as the whole track always has.
  if (mix_)
    for (std::size_t i = 0; i < mix_->size(); ++i) {
      const auto& input = (*mix_)[i];
      if (feeds_[i]) feeds_[i]->addInto(position_, out);
      else if (!input.audioTrack && inputs_.composition->clicks) addClicks(input.volume, position_, out);
    }
  position_ += count;
  return out;
}

void Stream::addClicks(float volume, std::int64_t from, std::vector<float>& out) {
  const auto& sound = inputs_.clickSound;
  const auto& starts = inputs_.composition->clicks->starts;  // in order, each ending before the next begins
  const auto soundLength = std::int64_t(sound.size());
  const std::int64_t to = from + std::int64_t(out.size() / 2);
  while (click_ < starts.size() && starts[click_] + soundLength <= from) ++click_;
  for (std::size_t k = click_; k < starts.size() && starts[k] < to; ++k) {
    const std::int64_t start = starts[k];
    for (std::int64_t i = std::max<std::int64_t>(from - start, 0); i < soundLength && start + i < to; ++i) {
      const float v = sound[std::size_t(i)] * volume;
      out[std::size_t(start + i - from) * 2] += v;
      out[std::size_t(start + i - from) * 2 + 1] += v;
    }
  }
}

}  // namespace pictavo::VideoAudioMixdown
