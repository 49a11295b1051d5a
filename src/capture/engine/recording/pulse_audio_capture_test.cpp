#include "capture/engine/recording/pulse_audio_capture.h"

#include <gtest/gtest.h>

#include <vector>

namespace pictavo {
namespace {

MediaTime ms(std::int64_t m) { return MediaTime::milliseconds(100'000 + m); }  // an arbitrary clock origin

// Estimates (or the stamps due) of `count` buffers of 20 ms of which those after the second come `loss` ms late:
// the stamps keep the stream's position until the estimates have run late for a second.
std::vector<std::int64_t> lostAfterTwo(int count, std::int64_t loss, bool stamps) {
  std::vector<std::int64_t> out;
  for (int i = 0; i < count; ++i) {
    const std::int64_t late = i < 2 ? 0 : loss;
    const bool confirmed = 20 * i + late - (20 * 2 + loss) >= 1000;
    out.push_back(20 * i + (!stamps || confirmed ? late : 0));
  }
  return out;
}

// Buffers of 20 ms at 48 kHz; each row gives the read's own estimates and the stamps the clock must give.
TEST(PulseAudioClockTest, StampsFollowTheStreamPosition) {
  struct Row {
    const char* name;
    std::vector<std::int64_t> estimates;
    std::vector<std::int64_t> stamps;
  };
  const Row rows[] = {
      {"estimates that agree", {0, 20, 40, 60}, {0, 20, 40, 60}},
      // A reader that stalled reads its backlog late: the sound still follows on.
      {"a stalled reader", {0, 20, 720, 740, 760, 780}, {0, 20, 40, 60, 80, 100}},
      // Reads that come later and later under load: every estimate runs late, the stamps do not.
      {"reads that fall behind", {0, 60, 120, 180, 240, 300}, {0, 20, 40, 60, 80, 100}},
      // A first estimate that was late is corrected by the earlier one that follows.
      {"an earlier estimate moves the position back", {30, 20, 40, 60}, {30, 20, 40, 60}},
      // A stall longer than a second, caught up at once: still no gap.
      {"a long stall", {0, 20, 1540, 1540, 1540, 1540, 1540, 140}, {0, 20, 40, 60, 80, 100, 120, 140}},
      // Sound that never arrived: once the estimates have stayed late for a second, the position moves on and
      // leaves a gap of the loss's length.
      {"a loss of a second and a half", lostAfterTwo(60, 1500, false), lostAfterTwo(60, 1500, true)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    PulseAudioClock clock(48000);
    std::vector<std::int64_t> stamps;
    for (std::int64_t e : row.estimates) stamps.push_back((clock.stamp(ms(e), 960) - ms(0)).ns() / 1'000'000);
    EXPECT_EQ(stamps, row.stamps);
  }
}

// A fragment handed over at once is read as ten buffers in a row, each estimate as late as the first: only the
// last one's is right. Once it is seen, every buffer of the fragment stands in its place.
TEST(PulseAudioClockTest, AFragmentReadAtOnceSettlesOnItsLastBuffer) {
  PulseAudioClock clock(48000);
  EXPECT_EQ(clock.at(0), std::nullopt);
  for (int i = 0; i < 10; ++i) clock.stamp(ms(180), 960);
  for (int i = 0; i < 10; ++i) clock.stamp(ms(380), 960);
  std::vector<std::int64_t> stamps;
  for (std::int64_t frame = 0; frame < 20 * 960; frame += 960 * 5) {
    stamps.push_back((*clock.at(frame) - ms(0)).ns() / 1'000'000);
  }
  EXPECT_EQ(stamps, (std::vector<std::int64_t>{0, 100, 200, 300}));
}

}  // namespace
}  // namespace pictavo
