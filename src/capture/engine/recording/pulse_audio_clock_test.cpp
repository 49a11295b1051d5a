#include "capture/engine/recording/pulse_audio_clock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

namespace pictavo {
namespace {

MediaTime ms(double m) { return MediaTime::nanoseconds(std::llround((100'000 + m) * 1e6)); }  // any origin
double msOf(MediaTime t) { return double((t - ms(0)).ns()) / 1e6; }

TEST(PulseRecordTimingTest, TheNextFrameWasCapturedBeforeTheAnswerByTheSourceLatencyAndTheQueue) {
  struct Row {
    const char* name;
    std::int64_t writeFrame, readFrame, sourceUs, sinkUs, transportUs;
    int rate;
    double captured;  // ms before (negative) or after the answer was handled
  };
  const Row rows[] = {
      {"nothing queued, no latency", 9600, 9600, 0, 0, 0, 48000, 0},
      {"a microphone's own buffer", 9600, 9600, 25'000, 0, 0, 48000, -25},
      {"a fragment queued for the reader", 19200, 9600, 0, 0, 0, 48000, -200},
      {"queue, source and transport add up", 14400, 9600, 40'000, 0, 1'500, 48000, -141.5},
      {"the queue counts in the stream's own rate", 3200, 1600, 0, 0, 0, 16000, -100},
      // A sink's monitor hands sound over before the sink plays it: what the reader takes next is heard later.
      {"a monitor ahead of the sink", 9600, 9600, 0, 130'000, 0, 48000, 130},
      {"a monitor with a queue longer than the sink's", 19200, 9600, 2'000, 50'000, 0, 48000, -152},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const PulseRecordTiming timing{ms(0), row.writeFrame, row.readFrame, row.sourceUs, row.sinkUs, row.transportUs,
                                   row.rate};
    EXPECT_DOUBLE_EQ(msOf(timing.nextFrameCaptured()), row.captured);
  }
}

TEST(PulseAudioClockTest, FramesFollowTheFirstAnswerByTheRate) {
  PulseAudioClock clock(48000);
  EXPECT_EQ(clock.at(0), std::nullopt);
  clock.observe(9600, ms(500));
  EXPECT_EQ(clock.at(9600), ms(500));
  EXPECT_EQ(clock.at(0), ms(300));
  EXPECT_EQ(clock.at(57600), ms(1500));
}

// Answers every 200 ms (a fragment); each row offsets them from the truth, in ms, and gives where frame 0 must
// stand after all of them.
TEST(PulseAudioClockTest, OnlyAnswersThatAgreeBeyondTheBoundMoveThePosition) {
  struct Row {
    const char* name;
    std::vector<double> answers;
    double frameZero;
  };
  const Row rows[] = {
      {"answers that agree", {0, 0, 0, 0, 0}, 0},
      // Scheduling jitter within the bound leaves the sound seamless.
      {"jitter within the bound", {0, 6, -7, 9, -3, 8, -9}, 0},
      // A reply held up under load says nothing about the stream.
      {"one odd answer", {0, 0, 0, 250, 0, 0, 0}, 0},
      {"two odd answers in a row", {0, 0, 0, 250, 250, 0, 0, 0}, 0},
      // Sound the server dropped: once most recent answers say so, the position moves by the loss.
      {"half a second lost", {0, 0, 0, 0, 0, 500, 500, 500, 500, 500, 500, 500, 500, 500, 500}, 500},
      // A first answer that was off is outvoted as soon as the next ones come.
      {"a first answer that was late", {40, 0, 0, 0}, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    PulseAudioClock clock(48000);
    for (std::size_t i = 0; i < row.answers.size(); ++i) {
      const std::int64_t frame = std::int64_t(i) * 9600;
      clock.observe(frame, ms(double(i) * 200 + row.answers[i]));
    }
    EXPECT_NEAR(msOf(*clock.at(0)), row.frameZero, 0.001);
  }
}

// A device clock that runs fast or slow against the monotonic one: over ten minutes its frames drift by tens of
// milliseconds from the nominal rate. Every frame stays within the bound of when it was really captured, and
// buffers join without a step between answers.
TEST(PulseAudioClockTest, ADriftingDeviceClockIsFollowedWithinTheBound) {
  for (const double ppm : {-250.0, -117.0, 117.0, 250.0}) {
    SCOPED_TRACE(ppm);
    PulseAudioClock clock(48000);
    const auto truth = [&](std::int64_t frame) { return double(frame) / 48.0 * (1 + ppm * 1e-6); };
    double worst = 0;
    int steps = 0;
    std::optional<MediaTime> previous;
    for (std::int64_t frame = 0; frame <= 48000LL * 600; frame += 960) {
      if (frame % 9600 == 0) clock.observe(frame, ms(truth(frame)));
      const MediaTime at = *clock.at(frame);
      worst = std::max(worst, std::abs(msOf(at) - truth(frame)));
      if (previous && std::abs(msOf(at) - msOf(*previous) - 20) > 0.001) ++steps;
      previous = at;
    }
    EXPECT_LE(worst, 11.0);
    // About one step per ten milliseconds of drift; none at all would have left the sound behind.
    const double drift = 600'000 * std::abs(ppm) * 1e-6;
    EXPECT_GE(steps, int(drift / 12));
    EXPECT_LE(steps, int(drift / 10) + 1);
  }
}

}  // namespace
}  // namespace pictavo
