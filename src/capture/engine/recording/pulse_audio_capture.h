#pragma once

#include "capture/engine/recording/media_time.h"
#include "capture/engine/recording/recording_sample.h"

#include <QString>

#include <atomic>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

struct pa_simple;

namespace pictavo {

// Places the buffers of one record stream on the monotonic clock by the stream's own position: each buffer
// follows the one before by its length, so a late read never moves the sound. A buffer's own estimate (the
// time it was read less its length) is never earlier than its capture, and comes close when the read followed
// the sound at once, as the last buffer of each fragment the server hands over does; so the earliest estimate
// seen anchors the position. A reader that stalled sees estimates far too late until it has caught up, within
// moments; estimates that stay later than the position by more than `lostAfter` for that long again mean sound
// was lost, and the position moves on.
class PulseAudioClock {
 public:
  static constexpr MediaTime lostAfter = MediaTime::milliseconds(1000);

  explicit PulseAudioClock(int rate) : rate_(rate) {}
  // The time of the first frame of the next buffer, `frames` long, whose own estimate is `estimate`.
  MediaTime stamp(MediaTime estimate, int frames);
  // The time of the stream's frame `frame` as the position stands now; none before the first stamp.
  std::optional<MediaTime> at(std::int64_t frame) const;
  std::int64_t frames() const { return frames_; }

 private:
  struct Late {
    MediaTime since;  // the estimate that first ran late
    MediaTime least;  // the smallest late offset since
  };
  int rate_;
  std::int64_t frames_ = 0;
  std::optional<MediaTime> offset_;
  std::optional<Late> late_;
};

// One PulseAudio record stream, 32-bit float (48 kHz unless told otherwise; the server resamples), read on a thread of its own. Every buffer is stamped
// on the monotonic clock with the time its first frame was captured, by a PulseAudioClock.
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
  PulseAudioCapture(pa_simple* stream, int channels, int rate, Deliver deliver, Ended ended);
  void run();

  pa_simple* stream_;
  int channels_;
  int rate_;
  Deliver deliver_;
  Ended ended_;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

}  // namespace pictavo
