#pragma once

#include "capture/engine/recording/media_time.h"

#include <cstdint>
#include <deque>
#include <optional>

namespace pictavo {

// One answer of the sound server about a record stream's timing, in the stream's frames and microseconds.
struct PulseRecordTiming {
  MediaTime received;            // when the answer was handled, on the monotonic clock
  std::int64_t writeFrame = 0;   // frames the server had put into the stream
  std::int64_t readFrame = 0;    // frames the reader had taken out of it
  std::int64_t sourceUs = 0;     // sound captured but still in the source's own buffer
  std::int64_t sinkUs = 0;       // a sink's monitor only: how long until what it hands over is heard
  std::int64_t transportUs = 0;  // how long the answer took to arrive
  int rate = 48000;

  // When the reader's next frame (`readFrame`) was captured: now less the source's latency and what is still
  // queued for the reader. For a sink's monitor, when it is heard: the monitor hands sound over before the
  // sink plays it.
  MediaTime nextFrameCaptured() const;
};

// Places the frames of one record stream on the monotonic clock. Frames follow each other by the nominal
// rate, so buffers join without gaps; the server's timing answers say where the stream really stands. The
// first answer anchors the stream; later ones are judged together (the median of the last few, so one odd
// answer moves nothing), and when they stand more than `driftBound` from the position (a device clock that
// runs fast or slow against the monotonic one, sound the server dropped) the position moves to them: the
// writer fills the step with silence or drops the overlap.
class PulseAudioClock {
 public:
  static constexpr MediaTime driftBound = MediaTime::milliseconds(10);
  static constexpr int judgedAnswers = 9;

  explicit PulseAudioClock(int rate) : rate_(rate) {}
  // The stream's frame `frame` was captured at `captured`, by the server's word.
  void observe(std::int64_t frame, MediaTime captured);
  // The time of the stream's frame `frame` as the position stands now; none before the first answer.
  std::optional<MediaTime> at(std::int64_t frame) const;

 private:
  MediaTime position(std::int64_t frame) const { return MediaTime::nanoseconds(frame * 1'000'000'000 / rate_); }

  int rate_;
  std::optional<MediaTime> offset_;
  std::deque<MediaTime> answers_;  // the latest answers' offsets, oldest first
};

}  // namespace pictavo
