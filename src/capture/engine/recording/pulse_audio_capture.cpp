#include "capture/engine/recording/pulse_audio_capture.h"

#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/introspect.h>
#include <pulse/mainloop.h>
#include <pulse/stream.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <utility>

namespace pictavo {
namespace {

// Buffers of 20 ms, so that a gap is never mistaken for a pause; the server hands them over 200 ms at a time
// (shorter fragments starve a busy machine's sound server and lose sound). The server keeps up to 10 s for a reader that falls behind rather than dropping it.
constexpr int pulseChunkFrames(int rate) { return rate / 50; }
constexpr int pulseFragmentFrames(int rate) { return rate / 5; }
constexpr int pulseBacklogFrames(int rate) { return rate * 10; }
// A monitor's sound comes as often as its sink mixes, every few milliseconds: the server's timing is asked for
// a few times a second, so that the clock's last few answers span a second or two.
constexpr MediaTime kPulseTimingInterval = MediaTime::milliseconds(150);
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

namespace {

void closePulse(pa_mainloop* loop, pa_context* context, pa_stream* stream) {
  if (stream) {
    pa_stream_set_state_callback(stream, nullptr, nullptr);
    pa_stream_set_read_callback(stream, nullptr, nullptr);
    pa_stream_disconnect(stream);
    pa_stream_unref(stream);
  }
  if (context) {
    pa_context_set_state_callback(context, nullptr, nullptr);
    pa_context_disconnect(context);
    pa_context_unref(context);
  }
  if (loop) pa_mainloop_free(loop);
}

QString pulseErrorText(pa_context* context) { return QString::fromUtf8(pa_strerror(pa_context_errno(context))); }

}  // namespace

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

  pa_mainloop* loop = pa_mainloop_new();
  pa_context* context = loop ? pa_context_new(pa_mainloop_get_api(loop), "Pictavo") : nullptr;
  pa_stream* stream = nullptr;
  const auto fail = [&](QString reason) {
    closePulse(loop, context, stream);
    return std::unexpected(std::move(reason));
  };
  if (!context) return fail(QString::fromUtf8(pa_strerror(PA_ERR_INTERNAL)));
  if (pa_context_connect(context, nullptr, PA_CONTEXT_NOFLAGS, nullptr) < 0) return fail(pulseErrorText(context));
  for (pa_context_state_t state; (state = pa_context_get_state(context)) != PA_CONTEXT_READY;) {
    if (!PA_CONTEXT_IS_GOOD(state) || pa_mainloop_iterate(loop, 1, nullptr) < 0) return fail(pulseErrorText(context));
  }
  stream = pa_stream_new(context, "Recording", &spec, nullptr);
  if (!stream) return fail(pulseErrorText(context));
  const QByteArray name = device.toUtf8();
  if (pa_stream_connect_record(stream, device.isEmpty() ? nullptr : name.constData(), &attributes,
                               PA_STREAM_ADJUST_LATENCY) < 0) {
    return fail(pulseErrorText(context));
  }
  for (pa_stream_state_t state; (state = pa_stream_get_state(stream)) != PA_STREAM_READY;) {
    if (!PA_STREAM_IS_GOOD(state) || pa_mainloop_iterate(loop, 1, nullptr) < 0) return fail(pulseErrorText(context));
  }
  return std::unique_ptr<PulseAudioCapture>(
      new PulseAudioCapture(loop, context, stream, channels, rate, std::move(deliver), std::move(ended)));
}

PulseAudioCapture::PulseAudioCapture(pa_mainloop* loop, pa_context* context, pa_stream* stream, int channels, int rate,
                                     Deliver deliver, Ended ended)
    : loop_(loop),
      context_(context),
      stream_(stream),
      channels_(channels),
      rate_(rate),
      deliver_(std::move(deliver)),
      ended_(std::move(ended)),
      clock_(rate) {
  pa_stream_set_read_callback(
      stream_, [](pa_stream*, std::size_t, void* self) { static_cast<PulseAudioCapture*>(self)->read(); }, this);
  pa_stream_set_state_callback(
      stream_,
      [](pa_stream* stream, void* self) {
        if (!PA_STREAM_IS_GOOD(pa_stream_get_state(stream))) {
          auto* capture = static_cast<PulseAudioCapture*>(self);
          capture->end(pulseErrorText(capture->context_));
        }
      },
      this);
  thread_ = std::thread([this] { run(); });
}

PulseAudioCapture::~PulseAudioCapture() {
  stopping_ = true;
  pa_mainloop_wakeup(loop_);
  thread_.join();
  closePulse(loop_, context_, stream_);
}

void PulseAudioCapture::run() {
  while (!stopping_ && !finished_) {
    if (pa_mainloop_iterate(loop_, 1, nullptr) < 0) end(pulseErrorText(context_));
  }
}

void PulseAudioCapture::end(const QString& reason) {
  if (std::exchange(finished_, true)) return;
  if (!stopping_ && ended_) ended_(reason);
}

void PulseAudioCapture::read() {
  const std::size_t frameBytes = std::size_t(channels_) * sizeof(float);
  const std::size_t bufferBytes = std::size_t(pulseChunkFrames(rate_)) * frameBytes;
  while (!finished_) {
    const void* data = nullptr;
    std::size_t length = 0;
    if (pa_stream_peek(stream_, &data, &length) < 0) return end(pulseErrorText(context_));
    if (length == 0) break;
    // A hole in the stream (none is expected from a source) reads as silence, so that later sound keeps its place.
    const auto* bytes = static_cast<const std::byte*>(data);
    for (std::size_t done = 0; done < length;) {
      if (!filling_) {
        filling_ = std::make_shared<AudioBuffer>();
        filling_->format = AudioBuffer::SampleFormat::float32;
        filling_->sampleRate = rate_;
        filling_->channels = channels_;
        filling_->data.reserve(bufferBytes);
      }
      const std::size_t n = std::min(bufferBytes - filling_->data.size(), length - done);
      if (bytes) {
        filling_->data.insert(filling_->data.end(), bytes + done, bytes + done + n);
      } else {
        filling_->data.resize(filling_->data.size() + n, std::byte{0});
      }
      done += n;
      if (filling_->data.size() == bufferBytes) {
        held_.push_back({std::move(filling_), buffered_});
        buffered_ += pulseChunkFrames(rate_);
      }
    }
    pa_stream_drop(stream_);
    taken_ += std::int64_t(length / frameBytes);
  }
  askTiming();
  deliverReady();
}

void PulseAudioCapture::askTiming() {
  if (asking_ || finished_) return;
  const MediaTime now = MediaTime::now();
  if (lastAsked_ && now - *lastAsked_ < kPulseTimingInterval) return;
  pa_operation* operation = pa_stream_update_timing_info(
      stream_,
      [](pa_stream*, int success, void* self) {
        auto* capture = static_cast<PulseAudioCapture*>(self);
        capture->asking_ = false;
        if (success) capture->timingAnswered();
      },
      this);
  if (!operation) return;
  asking_ = true;
  lastAsked_ = now;
  pa_operation_unref(operation);
}

void PulseAudioCapture::timingAnswered() {
  const pa_timing_info* info = pa_stream_get_timing_info(stream_);
  // A suspended or corked stream's figures leave the device's buffers out: nothing to place by.
  if (!info || info->read_index_corrupt || info->write_index_corrupt || pa_stream_is_suspended(stream_) == 1 ||
      pa_stream_is_corked(stream_) == 1) {
    return;
  }
  const std::int64_t frameBytes = std::int64_t(channels_) * std::int64_t(sizeof(float));
  const PulseRecordTiming timing{MediaTime::now(),
                                 info->write_index / frameBytes,
                                 info->read_index / frameBytes,
                                 std::int64_t(info->source_usec),
                                 std::int64_t(info->sink_usec),
                                 std::int64_t(info->transport_usec),
                                 rate_};
  clock_.observe(taken_, timing.nextFrameCaptured());
  deliverReady();
}

void PulseAudioCapture::deliverReady() {
  if (!clock_.at(0)) return;
  for (Held& held : held_) {
    if (!stopping_) deliver_(std::move(held.buffer), *clock_.at(held.frame));
  }
  held_.clear();
}

}  // namespace pictavo
