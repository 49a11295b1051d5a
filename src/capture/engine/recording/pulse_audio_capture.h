#pragma once

#include "capture/engine/recording/media_time.h"
#include "capture/engine/recording/pulse_audio_clock.h"
#include "capture/engine/recording/recording_sample.h"

#include <QString>

#include <atomic>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

struct pa_context;
struct pa_mainloop;
struct pa_stream;

namespace pictavo {

// One PulseAudio record stream, 32-bit float (48 kHz unless told otherwise; the server resamples), read on a
// thread of its own that runs the stream's main loop. Every buffer is stamped on the monotonic clock with the
// time its first frame was captured, by a PulseAudioClock fed with the server's timing answers.
class PulseAudioCapture {
 public:
  using Deliver = std::function<void(std::shared_ptr<const AudioBuffer>, MediaTime)>;
  // The server's reason when the stream ends by itself (the server went away); never after destruction began.
  using Ended = std::function<void(const QString& reason)>;

  // The monitor of the default sink: what the system plays.
  static constexpr const char* defaultMonitor = "@DEFAULT_MONITOR@";

  static constexpr int defaultRate = 48000;

  // Connects and starts reading `device` (a source name or alias; empty: the default source); the server's
  // reason when it refuses. `deliver` and `ended` run on the reading thread until the capture is destroyed.
  static std::expected<std::unique_ptr<PulseAudioCapture>, QString> open(const QString& device, int channels,
                                                                         Deliver deliver, Ended ended = nullptr,
                                                                         int rate = defaultRate);
  // Whether a running server knows a source of that name. Never starts a server.
  static bool hasSource(const QString& name);
  // The input sources of a running server, in its order, without the monitors of its sinks: what a user
  // calls a microphone. Empty without a server; never starts one. Blocks up to two seconds.
  struct Source {
    QString name;
    QString description;
  };
  static std::vector<Source> sources();

  ~PulseAudioCapture();
  PulseAudioCapture(const PulseAudioCapture&) = delete;
  PulseAudioCapture& operator=(const PulseAudioCapture&) = delete;

 private:
  struct Held {
    std::shared_ptr<AudioBuffer> buffer;
    std::int64_t frame;
  };
  PulseAudioCapture(pa_mainloop* loop, pa_context* context, pa_stream* stream, int channels, int rate, Deliver deliver,
                    Ended ended);
  void run();
  // On the reading thread, from the stream's callbacks.
  void read();
  void askTiming();
  void timingAnswered();
  void deliverReady();
  void end(const QString& reason);

  pa_mainloop* loop_;
  pa_context* context_;
  pa_stream* stream_;
  int channels_;
  int rate_;
  Deliver deliver_;
  Ended ended_;
  std::atomic<bool> stopping_{false};
  // Reading-thread state.
  PulseAudioClock clock_;
  std::shared_ptr<AudioBuffer> filling_;
  std::int64_t taken_ = 0;     // frames taken out of the stream
  std::int64_t buffered_ = 0;  // frames in whole buffers so far
  std::vector<Held> held_;     // whole buffers not yet delivered: before the first timing answer, all of them
  bool asking_ = false;
  std::optional<MediaTime> lastAsked_;
  bool finished_ = false;
  std::thread thread_;
};

}  // namespace pictavo
