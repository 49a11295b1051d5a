#include "media/export/video_audio_mixdown.h"

#include "media/export/movie_reader.h"

#include <algorithm>
#include <map>

namespace pictavo::VideoAudioMixdown {

// One recorded track of the mix. Kept audio runs at rate 1 and in source order, so the track is read once from its
// start, holding only what the current piece of the mix needs.
class Stream::TrackFeed {
 public:
  TrackFeed(const VideoEditComposition::AudioTrack& track, std::unique_ptr<MovieReader::AudioStream> stream)
      : segments_(track.segments), stream_(std::move(stream)), mono_(stream_ && stream_->channels() == 1) {}

  // The source tick the track is first heard from when the mix starts at output tick `start`; none past its end.
  static std::optional<std::int64_t> sourceAt(const VideoEditComposition::AudioTrack& track, std::int64_t start) {
    for (const auto& s : track.segments)
      if (s.outputStart + s.sourceLength > start) return s.sourceStart + std::max<std::int64_t>(0, start - s.outputStart);
    return std::nullopt;
  }

  // A mono voice plays at full level on both sides, as its loudness is measured (dual mono); a resampler's upmix
  // would lower it by 3 dB.
  static int channels(int stored) { return stored == 1 ? 1 : 2; }

  // Adds the track's sound at output ticks from `from` on into the interleaved stereo `out`.
  void addInto(const VideoEditComposition::MixInput& mix, std::int64_t from, std::vector<float>& out) {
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
      for (float& v : piece_) v *= mix.volume;
      if (mix.tap) mix.tap->process(piece_.data(), piece_.size());
      float* target = out.data() + (begin - from) * 2;
      for (std::size_t i = 0; i < piece_.size(); ++i) target[i] += piece_[i];
    }
  }

 private:
  // Source frames [from, to) into `held_`, as far as the track reaches; what lies before `from` is let go. Each
  // piece goes where its time says: a track that starts late, or a stream sought ahead, begins after silence.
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
      if (const std::int64_t placed = stream_->placed(readEnd_); placed > readEnd_) {
        const std::int64_t silentFrom = std::max(readEnd_, from);
        if (placed > silentFrom) held_.insert(held_.end(), std::size_t(placed - silentFrom) * 2, 0.0f);
        readEnd_ = placed;
      }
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
  std::unique_ptr<MovieReader::AudioStream> stream_;
  bool mono_;
  std::size_t segment_ = 0;   // first segment not yet wholly mixed
  std::vector<float> held_;   // stereo source samples read and not yet let go, ending at `readEnd_`
  std::int64_t readEnd_ = 0;  // source frame after the last one read
  std::vector<float> piece_;
};

Stream::Stream(Inputs inputs) : inputs_(std::move(inputs)), position_(std::max<std::int64_t>(0, inputs_.start)) {
  const VideoEditComposition& composition = *inputs_.composition;
  if (!inputs_.gain) inputs_.gain = [](RecordingAudioRole) { return 1.0; };
  mix_ = composition.audioMix(inputs_.gain);
  if (!mix_) return;
  // The tracks each file gives, read side by side through one handle on it, from where the first of them is heard.
  struct FileTracks {
    std::vector<std::size_t> mixed;  // mix inputs
    std::optional<std::int64_t> from;
  };
  std::map<std::filesystem::path, FileTracks> files;
  for (std::size_t k = 0; k < mix_->size(); ++k) {
    const auto& input = (*mix_)[k];
    if (!input.audioTrack) continue;
    const std::size_t i = std::size_t(*input.audioTrack);
    if (i >= inputs_.sources.size() || (input.volume <= 0 && !inputs_.liveGains)) continue;
    const auto from = TrackFeed::sourceAt(composition.audio[i], position_);
    if (!from) continue;
    FileTracks& file = files[inputs_.sources[i].file];
    file.mixed.push_back(k);
    file.from = std::min(file.from.value_or(*from), *from);
  }
  feeds_.resize(mix_->size());
  for (const auto& [file, tracks] : files) {
    std::vector<int> indices;
    for (std::size_t k : tracks.mixed) indices.push_back(inputs_.sources[std::size_t(*(*mix_)[k].audioTrack)].track);
    // A little before, so that a seek to the packet before it still lands ahead of the first sample heard.
    const double seek = std::max(0.0, double(*tracks.from) / 48000.0 - 0.5);
    auto streams = MovieReader::openAudio(file, indices, TrackFeed::channels, 48000, seek);
    for (std::size_t n = 0; n < tracks.mixed.size(); ++n) {
      const auto& input = (*mix_)[tracks.mixed[n]];
      feeds_[tracks.mixed[n]] =
          std::make_unique<TrackFeed>(composition.audio[std::size_t(*input.audioTrack)], std::move(streams[n]));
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
  if (inputs_.liveGains && mix_) mix_ = inputs_.composition->audioMix(inputs_.gain);
  // Inputs add up in the mix's order, sample by sample, as the whole track always has.
  if (mix_)
    for (std::size_t i = 0; i < mix_->size(); ++i) {
      const auto& input = (*mix_)[i];
      if (feeds_[i]) feeds_[i]->addInto(input, position_, out);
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
