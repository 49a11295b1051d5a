#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

namespace pictavo {

// The microphone as a spoken-label session hears it: 16 kHz mono 16-bit chunks of about 100 ms, each with its
// level (0 at -60 dBFS and below, 1 at full scale, linear in decibels) and the seconds it covers.
class SpeechMicrophone {
 public:
  using Chunk = std::function<void(const std::vector<std::int16_t>& samples, double level, double seconds)>;
  using Failed = std::function<void()>;
  virtual ~SpeechMicrophone() = default;
  // Returns at once; `chunk` runs on the main thread in capture order, `failed` there once when no input opens.
  // A second start while running keeps the first callbacks.
  virtual void start(Chunk chunk, Failed failed) = 0;
  // Chunks already on their way may still arrive; their owner ignores them.
  virtual void stop() = 0;
};

// The default input of the sound server, which resamples it to 16 kHz mono for us. The stream opens and closes
// on a queue of its own, since a stalled sound server must not hold up the interface.
class MicrophoneCapture final : public SpeechMicrophone {
 public:
  static constexpr int chunkFrames = 1600;

  MicrophoneCapture();
  ~MicrophoneCapture() override;

  void start(Chunk chunk, Failed failed) override;
  void stop() override;

  // Before quitting: closes every open microphone and waits up to `bound` for the sound server to let go.
  // False when it did not in time; the process then ends without waiting for it.
  static bool closeAll(std::chrono::milliseconds bound);

  static double level(std::span<const float> samples);
  static std::vector<std::int16_t> samples(std::span<const float> samples);

  struct State;

 private:
  static void close(const std::shared_ptr<State>& state);
  std::shared_ptr<State> state_;
};

}  // namespace pictavo
