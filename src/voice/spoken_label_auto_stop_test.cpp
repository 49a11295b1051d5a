#include "voice/spoken_label_auto_stop.h"

#include <gtest/gtest.h>

#include <vector>

namespace pictavo {
namespace {

using Decision = SpokenLabelAutoStop::Decision;

// Feeds chunks of 1/8 s (exact in binary) and gives the elapsed time of the first decision other than keep, or -1.
double firstStop(SpokenLabelAutoStop& stop, const std::vector<double>& levels, Decision* decision = nullptr) {
  for (double level : levels) {
    const Decision d = stop.update(level, 0.125);
    if (d != Decision::keep) {
      if (decision) *decision = d;
      return stop.elapsed;
    }
  }
  return -1;
}

std::vector<double> chunks(std::vector<std::pair<double, int>> runs) {
  std::vector<double> out;
  for (auto [level, count] : runs) out.insert(out.end(), count, level);
  return out;
}

TEST(SpokenLabelAutoStop, EndsByTheTable) {
  struct Row {
    const char* name;
    std::vector<double> levels;
    bool markWords;
    Decision decision;
    double at;
  };
  const std::vector<Row> rows{
      {"silence gives up at 5 s", chunks({{0.1, 80}}), false, Decision::giveUp, 5.0},
      {"an eighth of a second of speech is not heard", chunks({{0.8, 1}, {0.1, 80}}), false, Decision::giveUp, 5.0},
      {"speech then 1.2 s of silence finishes", chunks({{0.1, 4}, {0.8, 3}, {0.1, 30}}), false, Decision::finish,
       2.125},
      {"recognised words alone finish after 1.2 s", chunks({{0.1, 80}}), true, Decision::finish, 1.25},
      {"steady sound finishes at 30 s", chunks({{0.8, 400}}), false, Decision::finish, 30.0},
  };
  for (const Row& row : rows) {
    SpokenLabelAutoStop stop;
    stop.heardWords = row.markWords;
    Decision decision = Decision::keep;
    EXPECT_NEAR(firstStop(stop, row.levels, &decision), row.at, 1e-9) << row.name;
    EXPECT_EQ(decision, row.decision) << row.name;
  }
}

// The microphone's chunks of 0.1 s, which add up to a little under each limit: every decision comes on the chunk
// that reaches it.
TEST(SpokenLabelAutoStop, TenthsOfASecondDecideOnTheChunkThatReachesTheLimit) {
  struct Row {
    const char* name;
    std::vector<double> levels;
    Decision decision;
    int chunk;  // counted from 1
  };
  const std::vector<Row> rows{
      {"silence gives up on the 50th", chunks({{0.1, 80}}), Decision::giveUp, 50},
      {"two chunks of speech are heard, then 1.2 s of silence finishes", chunks({{0.8, 2}, {0.1, 30}}),
       Decision::finish, 14},
      {"steady sound finishes on the 300th", chunks({{0.8, 400}}), Decision::finish, 300},
  };
  for (const Row& row : rows) {
    SpokenLabelAutoStop stop;
    int chunk = 0;
    Decision decision = Decision::keep;
    for (double level : row.levels) {
      ++chunk;
      if ((decision = stop.update(level, 0.1)) != Decision::keep) break;
    }
    EXPECT_EQ(decision, row.decision) << row.name;
    EXPECT_EQ(chunk, row.chunk) << row.name;
  }
}

TEST(SpokenLabelAutoStop, FloorMovesOnlyOnQuietChunks) {
  SpokenLabelAutoStop stop;
  stop.update(0.05, 0.1);
  EXPECT_NEAR(stop.noiseFloor, 0.10, 1e-12);  // halfway down at once
  stop.noiseFloor = 0.2;
  stop.update(0.32, 0.1);  // below the 0.35 threshold: quiet, pulls the floor up slowly
  EXPECT_NEAR(stop.noiseFloor, 0.206, 1e-12);
  EXPECT_EQ(stop.speech, 0);
  stop.update(0.9, 0.1);
  EXPECT_NEAR(stop.noiseFloor, 0.206, 1e-12);
  EXPECT_EQ(stop.silence, 0);
  EXPECT_EQ(stop.quiet, 0);
}

}  // namespace
}  // namespace pictavo
