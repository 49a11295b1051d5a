#include "capture/engine/recording/pulse_audio_capture.h"

#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/introspect.h>
#include <pulse/mainloop.h>
#include <pulse/simple.h>

#include <algorithm>
#include <chrono>
#include <cstring>

namespace pictavo {
namespace {

// Buffers of 20 ms, so that a gap is never mistaken for a pause; the server hands them over 200 ms at a time
// (shorter fragments starve a busy machine's sound server and lose sound), which bounds how long a stop waits.
// The server keeps up to 10 s for a reader that falls behind rather than dropping it.
constexpr int pulseChunkFrames(int rate) { return rate / 50; }
constexpr int pulseFragmentFrames(int rate) { return rate / 5; }
constexpr int pulseBacklogFrames(int rate) { return rate * 10; }
// A fragment comes whole, read as buffers in a row: only the last one's read time tells when the fragment was
// captured. The first fragment's buffers wait for it, so that none is stamped on a position that then moves
// earlier and makes the sound overlap itself.
constexpr int pulseSettleFrames(int rate) { return pulseFragmentFrames(rate); }
constexpr auto kPulseQueryLimit = std::chrono::seconds(2);

// A context on a private main loop, run until an answer or the time limit.
class PulseQuery {
 public:
  PulseQuery() : loop_(pa_mainloop_new()) {
    context_ = pa_context_new(pa_mainloop_get_api(loop_), "Pictavo");
    deadline_ = std::chrono::steady_clock::now() + kPulseQueryLimit;
  }
  ~PulseQuery() {
    if (context_) {
      pa_context_disconnect(context_);
      pa_context_unref(context_);
    }
    pa_mainloop_free(loop_);
  }
  PulseQuery(const PulseQuery&) = delete;
  PulseQuery& operator=(const PulseQuery&) = delete;

  bool connect() {
    if (!context_ || pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) return false;
    while (true) {
      const pa_context_state_t state = pa_context_get_state(context_);
      if (state == PA_CONTEXT_READY) return true;
      if (!PA_CONTEXT_IS_GOOD(state) || !step()) return false;
    }
  }
  // Runs the operation to its end; false when it did not end in time.
  bool wait(pa_operation* operation) {
    if (!operation) return false;
    bool ended = true;
    while (pa_operation_get_state(operation) == PA_OPERATION_RUNNING) {
      if (!step()) {
        pa_operation_cancel(operation);
        ended = false;
        break;
      }
    }
    pa_operation_unref(operation);
    return ended;
  }
  pa_context* context() const { return context_; }

 private:
  bool step() {
    const auto left = deadline_ - std::chrono::steady_clock::now();
    if (left <= std::chrono::steady_clock::duration::zero()) return false;
    const auto us = std::chrono::duration_cast<std::chrono::microseconds>(left).count();
    if (pa_mainloop_prepare(loop_, int(std::min<std::int64_t>(us, 50'000))) < 0) return false;
    return pa_mainloop_poll(loop_) >= 0 && pa_mainloop_dispatch(loop_) >= 0;
  }

  pa_mainloop* loop_;
  pa_context* context_ = nullptr;
  std::chrono::steady_clock::time_point deadline_;
};

}  // namespace

MediaTime PulseAudioClock::stamp(MediaTime estimate, int frames) {
  const MediaTime position = MediaTime::nanoseconds(frames_ * 1'000'000'000 / rate_);
  const MediaTime offset = estimate - position;
  if (!offset_ || offset < *offset_) {
    offset_ = offset;
    late_.reset();
  } else if (offset > *offset_ + lostAfter) {
    if (!late_) late_ = Late{estimate, offset};
    late_->least = std::min(late_->least, offset);
    if (estimate - late_->since >= lostAfter) {
      offset_ = late_->least;
      late_.reset();
    }
  } else {
    late_.reset();
  }
  frames_ += frames;
  return *offset_ + position;
}

std::optional<MediaTime> PulseAudioClock::at(std::int64_t frame) const {
  if (!offset_) return std::nullopt;
  return *offset_ + MediaTime::nanoseconds(frame * 1'000'000'000 / rate_);
}

bool PulseAudioCapture::hasSource(const QString& name) {
  PulseQuery query;
  if (!query.connect()) return false;
  bool found = false;
  const QByteArray utf8 = name.toUtf8();
  auto answer = [](pa_context*, const pa_source_info* info, int, void* out) {
    if (info) *static_cast<bool*>(out) = true;
  };
  if (!query.wait(pa_context_get_source_info_by_name(query.context(), utf8.constData(), answer, &found))) return false;
  return found;
}

std::vector<PulseAudioCapture::Source> PulseAudioCapture::sources() {
  PulseQuery query;
  std::vector<Source> found;
  if (!query.connect()) return found;
  auto answer = [](pa_context*, const pa_source_info* info, int, void* out) {
    if (!info || info->monitor_of_sink != PA_INVALID_INDEX) return;
    static_cast<std::vector<Source>*>(out)->push_back(
        {QString::fromUtf8(info->name), QString::fromUtf8(info->description ? info->description : info->name)});
  };
  if (!query.wait(pa_context_get_source_info_list(query.context(), answer, &found))) return {};
  return found;
}

std::expected<std::unique_ptr<PulseAudioCapture>, QString> PulseAudioCapture::open(const QString& device, int channels,
                                                                                   Deliver deliver, Ended ended, int rate) {
  pa_sample_spec spec{};
  spec.format = PA_SAMPLE_FLOAT32LE;
  spec.rate = std::uint32_t(rate);
  spec.channels = std::uint8_t(channels);
  pa_buffer_attr attributes;
  std::memset(&attributes, 0xff, sizeof attributes);
  attributes.fragsize = std::uint32_t(pulseFragmentFrames(rate) * channels * sizeof(float));
  attributes.maxlength = std::uint32_t(pulseBacklogFrames(rate) * channels * sizeof(float));
  int error = 0;
  const QByteArray name = device.toUtf8();
  pa_simple* stream = pa_simple_new(nullptr, "Pictavo", PA_STREAM_RECORD, device.isEmpty() ? nullptr : name.constData(),
                                    "Recording", &spec, nullptr, &attributes, &error);
  if (!stream) return std::unexpected(QString::fromUtf8(pa_strerror(error)));
  return std::unique_ptr<PulseAudioCapture>(
      new PulseAudioCapture(stream, channels, rate, std::move(deliver), std::move(ended)));
}

PulseAudioCapture::PulseAudioCapture(pa_simple* stream, int channels, int rate, Deliver deliver, Ended ended)
    : stream_(stream), channels_(channels), rate_(rate), deliver_(std::move(deliver)), ended_(std::move(ended)) {
  thread_ = std::thread([this] { run(); });
}

PulseAudioCapture::~PulseAudioCapture() {
  stopping_ = true;
  thread_.join();
  pa_simple_free(stream_);
}

void PulseAudioCapture::run() {
  const int chunkFrames = pulseChunkFrames(rate_);
  const std::int64_t chunkNs = std::int64_t(chunkFrames) * 1'000'000'000 / rate_;
  PulseAudioClock clock(rate_);
  std::vector<std::pair<std::shared_ptr<AudioBuffer>, std::int64_t>> settling;
  while (!stopping_) {
    auto buffer = std::make_shared<AudioBuffer>();
    buffer->format = AudioBuffer::SampleFormat::float32;
    buffer->sampleRate = rate_;
    buffer->channels = channels_;
    buffer->data.resize(std::size_t(chunkFrames) * channels_ * sizeof(float));
    int error = 0;
    if (pa_simple_read(stream_, buffer->data.data(), buffer->data.size(), &error) < 0) {
      if (!stopping_ && ended_) ended_(QString::fromUtf8(pa_strerror(error)));
      return;
    }
    // The server's latency figure is left out: a fresh stream's stays far too large (0.64-0.7 s on a null
    // sink's monitor) until it decays to nothing, and an anchor taken from it put the sound that much ahead
    // of the picture for the whole recording.
    const std::int64_t first = clock.frames();
    const MediaTime at = clock.stamp(MediaTime::now() - MediaTime::nanoseconds(chunkNs), chunkFrames);
    if (clock.frames() <= pulseSettleFrames(rate_)) {
      settling.emplace_back(std::move(buffer), first);
      if (clock.frames() < pulseSettleFrames(rate_)) continue;
      for (auto& [held, frame] : settling) {
        if (!stopping_) deliver_(std::move(held), *clock.at(frame));
      }
      settling.clear();
      continue;
    }
    if (!stopping_) deliver_(std::move(buffer), at);
  }
}

}  // namespace pictavo
