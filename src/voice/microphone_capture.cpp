#include "voice/microphone_capture.h"

#include "capture/engine/recording/pulse_audio_capture.h"
#include "platform/dispatch/dispatch_queue.h"
#include "speech/speech_stream.h"

#include <algorithm>
#include <cmath>
#include <future>
#include <mutex>

namespace pictavo {
namespace {

// Kept for the life of the process: a sound server that stalls a close must not hold the exit in a join.
DispatchQueue& microphoneQueue() {
  static auto* queue = new DispatchQueue(QStringLiteral("Orbeni.SpeechMicrophone"));
  return *queue;
}

}  // namespace

struct MicrophoneCapture::State {
  // Main thread only.
  bool running = false;
  // Each start gets a token of its own: chunks of an earlier start are dropped once it is replaced.
  std::shared_ptr<int> token;
  // The queue only.
  std::unique_ptr<PulseAudioCapture> capture;
  // The reading thread only.
  std::vector<float> pending;
};

namespace {

// Every microphone's state, for closing them all before quitting. Main thread.
std::vector<std::weak_ptr<MicrophoneCapture::State>>& openStates() {
  static std::vector<std::weak_ptr<MicrophoneCapture::State>> states;
  return states;
}

}  // namespace

MicrophoneCapture::MicrophoneCapture() : state_(std::make_shared<State>()) {
  std::erase_if(openStates(), [](const auto& state) { return state.expired(); });
  openStates().push_back(state_);
}

MicrophoneCapture::~MicrophoneCapture() { stop(); }

void MicrophoneCapture::start(Chunk chunk, Failed failed) {
  if (state_->running) return;
  state_->running = true;
  state_->token = std::make_shared<int>(0);
  std::weak_ptr<int> token = state_->token;
  microphoneQueue().async([state = state_, token, chunk = std::move(chunk), failed = std::move(failed)] {
    if (token.expired()) return;  // stopped before it opened
    auto deliver = [state, token, chunk](std::shared_ptr<const AudioBuffer> buffer, MediaTime) {
      if (!buffer || buffer->format != AudioBuffer::SampleFormat::float32) return;
      const auto* floats = reinterpret_cast<const float*>(buffer->data.data());
      state->pending.insert(state->pending.end(), floats, floats + buffer->data.size() / sizeof(float));
      while (int(state->pending.size()) >= chunkFrames) {
        const std::span<const float> piece(state->pending.data(), chunkFrames);
        auto samples = MicrophoneCapture::samples(piece);
        const double level = MicrophoneCapture::level(piece);
        state->pending.erase(state->pending.begin(), state->pending.begin() + chunkFrames);
        MainQueue::async([token, chunk, samples = std::move(samples), level] {
          if (!token.expired()) chunk(samples, level, double(chunkFrames) / speechSampleRate);
        });
      }
    };
    auto opened = PulseAudioCapture::open(QString(), 1, std::move(deliver), nullptr, speechSampleRate);
    if (opened) {
      state->capture = std::move(*opened);
      return;
    }
    MainQueue::async([token, failed] {
      if (!token.expired() && failed) failed();
    });
  });
}

void MicrophoneCapture::stop() { close(state_); }

void MicrophoneCapture::close(const std::shared_ptr<State>& state) {
  if (!state->running) return;
  state->running = false;
  state->token.reset();
  microphoneQueue().async([state] {
    state->capture.reset();
    state->pending.clear();
  });
}

bool MicrophoneCapture::closeAll(std::chrono::milliseconds bound) {
  for (const auto& weak : std::exchange(openStates(), {})) {
    if (const auto state = weak.lock()) close(state);
  }
  // The queue runs in order: once this has run, every close before it has.
  auto closed = std::make_shared<std::promise<void>>();
  std::future<void> done = closed->get_future();
  microphoneQueue().async([closed] { closed->set_value(); });
  return done.wait_for(bound) == std::future_status::ready;
}

double MicrophoneCapture::level(std::span<const float> samples) {
  if (samples.empty()) return 0;
  float sum = 0;
  for (float s : samples) sum += s * s;
  const double rms = std::sqrt(double(sum) / double(samples.size()));
  return std::clamp((20 * std::log10(std::max(rms, 0.000001)) + 60) / 60, 0.0, 1.0);
}

std::vector<std::int16_t> MicrophoneCapture::samples(std::span<const float> samples) {
  std::vector<std::int16_t> out(samples.size());
  std::transform(samples.begin(), samples.end(), out.begin(), [](float s) {
    return std::int16_t(std::lround(std::clamp(double(s), -1.0, 1.0) * 32767.0));
  });
  return out;
}

}  // namespace pictavo
