#pragma once

// A player into a sink of the sound server that sounds a 1 kHz tone on request, and says when each tone was
// heard by the server's own timing answers rather than by a clock read on a thread of a busy machine: the
// tone's first frame has a known place in the stream, and an answer says at the server's own time stamp which
// frame the sink was taking and how long the sink takes to play it.

#include "capture/engine/recording/media_time.h"

#include <pulse/pulseaudio.h>

#include <sys/time.h>
#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <numbers>
#include <optional>
#include <utility>
#include <vector>

namespace pictavo::bench {

// A time on the system clock (the server's time stamps) as a time on the monotonic clock: by the clocks'
// offset, read between two readings of the monotonic clock that lie closest together.
inline MediaTime monotonicOf(const timeval& system) {
  const auto read = [](clockid_t id) {
    timespec ts{};
    ::clock_gettime(id, &ts);
    return std::int64_t{ts.tv_sec} * 1'000'000'000 + ts.tv_nsec;
  };
  std::int64_t offset = 0;
  std::int64_t narrowest = INT64_MAX;
  for (int i = 0; i < 5; ++i) {
    const std::int64_t before = read(CLOCK_MONOTONIC);
    const std::int64_t wall = read(CLOCK_REALTIME);
    const std::int64_t after = read(CLOCK_MONOTONIC);
    if (after - before < narrowest) {
      narrowest = after - before;
      offset = wall - before / 2 - after / 2;
    }
  }
  const std::int64_t systemNs = std::int64_t{system.tv_sec} * 1'000'000'000 + std::int64_t{system.tv_usec} * 1000;
  return MediaTime::nanoseconds(systemNs - offset);
}

class TonePlayer {
 public:
  static constexpr int rate = 48000;
  static constexpr int toneMs = 300;

  explicit TonePlayer(const char* sink) {
    loop_ = pa_threaded_mainloop_new();
    if (!loop_) return;
    context_ = pa_context_new(pa_threaded_mainloop_get_api(loop_), "av sync bench");
    if (!context_ || pa_threaded_mainloop_start(loop_) < 0) return;
    pa_threaded_mainloop_lock(loop_);
    pa_context_set_state_callback(context_, [](pa_context*, void* self) { static_cast<TonePlayer*>(self)->signal(); }, this);
    if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0) {
      pa_context_state_t state;
      while ((state = pa_context_get_state(context_)) != PA_CONTEXT_READY && PA_CONTEXT_IS_GOOD(state)) {
        pa_threaded_mainloop_wait(loop_);
      }
      if (state == PA_CONTEXT_READY) connectStream(sink);
    }
    pa_threaded_mainloop_unlock(loop_);
  }
  ~TonePlayer() {
    if (!loop_) return;
    pa_threaded_mainloop_stop(loop_);
    if (poll_) pa_threaded_mainloop_get_api(loop_)->time_free(poll_);
    if (stream_) {
      pa_stream_disconnect(stream_);
      pa_stream_unref(stream_);
    }
    if (context_) {
      pa_context_disconnect(context_);
      pa_context_unref(context_);
    }
    pa_threaded_mainloop_free(loop_);
  }
  TonePlayer(const TonePlayer&) = delete;
  TonePlayer& operator=(const TonePlayer&) = delete;

  bool usable() const { return ready_; }

  // Sounds a tone with the next sound written; `soon` gets the first answer's word of when it will be heard, on
  // the player's thread.
  void beep(std::function<void(MediaTime heard)> soon) {
    pa_threaded_mainloop_lock(loop_);
    pending_ = std::move(soon);
    pa_threaded_mainloop_unlock(loop_);
  }

  // When each tone was heard: the median of the answers taken after its first frame was played with no
  // underrun since; none for a tone that no such answer covered.
  std::vector<std::optional<MediaTime>> heard() {
    pa_threaded_mainloop_lock(loop_);
    std::vector<std::optional<MediaTime>> out;
    for (Tone& tone : tones_) {
      if (tone.answers.empty()) {
        out.emplace_back();
        continue;
      }
      std::ranges::nth_element(tone.answers, tone.answers.begin() + std::ptrdiff_t(tone.answers.size() / 2));
      out.emplace_back(tone.answers[tone.answers.size() / 2]);
    }
    pa_threaded_mainloop_unlock(loop_);
    return out;
  }

 private:
  static constexpr std::int64_t frameBytes = sizeof(float);
  static constexpr pa_usec_t pollInterval = 10 * PA_USEC_PER_MSEC;
  static constexpr int pollsPerTone = 40;

  struct Tone {
    std::int64_t firstFrame = 0;
    std::function<void(MediaTime)> soon;
    std::vector<MediaTime> answers;
  };

  void signal() { pa_threaded_mainloop_signal(loop_, 0); }

  void connectStream(const char* sink) {
    const pa_sample_spec spec{PA_SAMPLE_FLOAT32LE, rate, 1};
    stream_ = pa_stream_new(context_, "tone", &spec, nullptr);
    if (!stream_) return;
    pa_stream_set_state_callback(stream_, [](pa_stream*, void* self) { static_cast<TonePlayer*>(self)->signal(); }, this);
    pa_stream_set_write_callback(
        stream_, [](pa_stream*, std::size_t bytes, void* self) { static_cast<TonePlayer*>(self)->write(bytes); }, this);
    // 50 ms of sound queued: short enough for the flash to follow the first answer, long enough not to run dry.
    pa_buffer_attr attr{};
    attr.maxlength = attr.prebuf = attr.minreq = attr.fragsize = std::uint32_t(-1);
    attr.tlength = std::uint32_t(rate / 20 * frameBytes);
    if (pa_stream_connect_playback(stream_, sink, &attr, PA_STREAM_ADJUST_LATENCY, nullptr, nullptr) < 0) return;
    pa_stream_state_t state;
    while ((state = pa_stream_get_state(stream_)) != PA_STREAM_READY && PA_STREAM_IS_GOOD(state)) {
      pa_threaded_mainloop_wait(loop_);
    }
    ready_ = state == PA_STREAM_READY;
  }

  void write(std::size_t bytes) {
    if (pending_) {
      tones_.push_back({written_, std::exchange(pending_, nullptr), {}});
      toneLeft_ = std::int64_t(rate) * toneMs / 1000;
      phase_ = 0;
      pollsLeft_ = pollsPerTone;
      if (!poll_) {
        poll_ = pa_context_rttime_new(context_, pa_rtclock_now() + pollInterval, &TonePlayer::pollTiming, this);
      }
    }
    std::vector<float> samples(bytes / frameBytes);
    for (float& sample : samples) {
      sample = toneLeft_ > 0 ? 0.5f * float(std::sin(2 * std::numbers::pi * 1000 * double(phase_++) / rate)) : 0.f;
      if (toneLeft_ > 0) --toneLeft_;
    }
    pa_stream_write(stream_, samples.data(), samples.size() * frameBytes, nullptr, 0, PA_SEEK_RELATIVE);
    written_ += std::int64_t(samples.size());
  }

  static void pollTiming(pa_mainloop_api* api, pa_time_event* event, const timeval*, void* data) {
    auto* self = static_cast<TonePlayer*>(data);
    if (self->pollsLeft_-- <= 0) {
      api->time_free(event);
      self->poll_ = nullptr;
      return;
    }
    if (pa_operation* o = pa_stream_update_timing_info(self->stream_, &TonePlayer::answered, self)) pa_operation_unref(o);
    pa_context_rttime_restart(self->context_, event, pa_rtclock_now() + pollInterval);
  }

  static void answered(pa_stream* stream, int success, void* data) {
    auto* self = static_cast<TonePlayer*>(data);
    const pa_timing_info* info = pa_stream_get_timing_info(stream);
    if (!success || !info || info->read_index_corrupt || self->tones_.empty()) return;
    Tone& tone = self->tones_.back();
    const std::int64_t readFrame = info->read_index / frameBytes;
    // The frame the sink takes at the stamp is heard after the sink's latency; the tone's first frame is as
    // many frames away as lie between them.
    const MediaTime heard = monotonicOf(info->timestamp) + MediaTime::nanoseconds(std::int64_t(info->sink_usec) * 1000) +
                            MediaTime::nanoseconds((tone.firstFrame - readFrame) * 1'000'000'000 / rate);
    if (tone.soon) std::exchange(tone.soon, nullptr)(heard);
    const bool played = readFrame >= tone.firstFrame;
    if (played && info->playing && info->since_underrun >= (readFrame - tone.firstFrame) * frameBytes) {
      tone.answers.push_back(heard);
    }
  }

  pa_threaded_mainloop* loop_ = nullptr;
  pa_context* context_ = nullptr;
  pa_stream* stream_ = nullptr;
  pa_time_event* poll_ = nullptr;
  bool ready_ = false;
  std::function<void(MediaTime)> pending_;
  std::vector<Tone> tones_;
  std::int64_t written_ = 0;
  std::int64_t toneLeft_ = 0;
  std::int64_t phase_ = 0;
  int pollsLeft_ = 0;
};

}  // namespace pictavo::bench
