#include "media/scene/video_time_map.h"

#include <gtest/gtest.h>

#include <random>

namespace pictavo {
namespace {

using Parts = std::vector<std::pair<double, double>>;

Parts partsOf(const VideoTimeMap& map) {
  Parts out;
  for (const VideoSourceRange& part : map.parts) out.emplace_back(part.lower, part.upper);
  return out;
}

VideoEdit editWith(std::vector<VideoCut> cuts, std::vector<VideoSpeed> speeds = {}, double start = 0,
                   std::optional<double> end = std::nullopt) {
  VideoEdit edit;
  edit.cuts = std::move(cuts);
  edit.speeds = std::move(speeds);
  edit.start = start;
  edit.end = end;
  return edit;
}

TEST(VideoTimeMap, Tables) {
  struct Row {
    const char* name;
    VideoEdit edit;
    double sourceDuration;
    Parts parts;
    std::vector<double> rates;
    double duration;
  };
  const Row rows[] = {
      {"plain", VideoEdit{}, 10, {{0, 10}}, {1}, 10},
      {"cut 2-3", editWith({{.start = 2, .end = 3}}), 10, {{0, 2}, {3, 10}}, {1, 1}, 9},
      {"cut just after the trim start", editWith({{.start = 1.005, .end = 3}}, {}, 1), 10, {{3, 10}}, {1}, 7},
      {"speed 4-6 at 2", editWith({}, {{.start = 4, .end = 6, .rate = 2}}), 10, {{0, 4}, {4, 6}, {6, 10}},
       {1, 2, 1}, 9},
      {"speed stretched to the part's end", editWith({{.start = 6, .end = 7}}, {{.start = 4, .end = 5.995}}), 10,
       {{0, 4}, {4, 6}, {7, 10}}, {1, 2, 1}, 8},
      {"speed starting just after the cursor", editWith({{.start = 1, .end = 2}}, {{.start = 2.005, .end = 3}}), 10,
       {{0, 1}, {2, 3}, {3, 10}}, {1, 2, 1}, 8.5},
      {"speed over a cut", editWith({{.start = 4, .end = 5}}, {{.start = 3, .end = 6}}), 10,
       {{0, 3}, {3, 4}, {5, 6}, {6, 10}}, {1, 2, 2, 1}, 8},
      {"everything cut", editWith({{.start = 0, .end = 10}}), 10, {{0, 0.01}}, {1}, 0.01},
      {"everything cut, short kept range", editWith({{.start = 0, .end = 10}}, {}, 9.995), 10, {{9.99, 10}}, {1},
       0.01},
      {"trimmed", editWith({}, {}, 2, 8), 10, {{2, 8}}, {1}, 6},
  };
  for (const Row& row : rows) {
    const VideoTimeMap map(row.edit, row.sourceDuration);
    SCOPED_TRACE(row.name);
    ASSERT_EQ(partsOf(map).size(), row.parts.size());
    for (std::size_t i = 0; i < row.parts.size(); ++i) {
      EXPECT_NEAR(map.parts[i].lower, row.parts[i].first, 1e-12);
      EXPECT_NEAR(map.parts[i].upper, row.parts[i].second, 1e-12);
    }
    EXPECT_EQ(map.rates, row.rates);
    EXPECT_NEAR(map.duration, row.duration, 1e-12);
  }
}

TEST(VideoTimeMap, Lookups) {
  const VideoTimeMap cut(editWith({{.start = 2, .end = 3}}), 10);
  EXPECT_DOUBLE_EQ(cut.outputTime(2.5), 2);
  EXPECT_DOUBLE_EQ(cut.sourceTime(2), 3);
  EXPECT_NEAR(cut.sourceTime(1.999), 1.999, 1e-12);
  EXPECT_DOUBLE_EQ(cut.outputTime(-1), 0);
  EXPECT_DOUBLE_EQ(cut.sourceTime(-1), 0);
  EXPECT_DOUBLE_EQ(cut.sourceTime(cut.duration), 10);

  const VideoTimeMap speed(editWith({}, {{.start = 4, .end = 6, .rate = 2}}), 10);
  EXPECT_DOUBLE_EQ(speed.outputTime(5), 4.5);
  EXPECT_DOUBLE_EQ(speed.sourceTime(4.5), 5);
  EXPECT_DOUBLE_EQ(speed.sourceTime(std::numeric_limits<double>::quiet_NaN()), 10);
  for (auto [at, rate] : {std::pair{3.0, 1.0}, {4.0, 1.0}, {5.0, 2.0}, {6.0, 2.0}, {7.0, 1.0}, {-1.0, 1.0}})
    EXPECT_EQ(speed.rate(at), rate) << at;
  EXPECT_EQ(cut.rate(2.5), 1);

  const VideoTimeMap trimmed(editWith({{.start = 7, .end = 9}}, {}, 0, 9), 10);
  EXPECT_DOUBLE_EQ(trimmed.outputTime(9.5), trimmed.duration);
  EXPECT_DOUBLE_EQ(trimmed.sourceTime(trimmed.duration), 7);
  EXPECT_DOUBLE_EQ(trimmed.outputTime(std::numeric_limits<double>::quiet_NaN()), trimmed.duration);
}

// Over generated edits: output time never goes back as source time grows, and source -> output -> source lands at
// or after the start (a cut moment maps to the next kept part).
TEST(VideoTimeMap, MappingsAreMonotone) {
  std::mt19937 random(37);
  std::uniform_real_distribution<double> time(-1, 21);
  std::uniform_real_distribution<double> rate(0.5, 20);
  for (int trial = 0; trial < 300; ++trial) {
    VideoEdit edit;
    edit.start = time(random) / 2;
    if (trial % 3) edit.end = time(random);
    for (int i = 0; i < trial % 5; ++i) {
      const double a = time(random), b = a + std::abs(time(random)) / 4;
      edit.cuts.push_back({.start = a, .end = b});
      edit.speeds.push_back({.start = time(random), .end = time(random), .rate = rate(random)});
    }
    const VideoTimeMap map(edit, 20);
    ASSERT_FALSE(map.parts.empty());
    double lastOutput = -1, lastSource = -1;
    for (double s = -0.5; s <= 20.5; s += 0.013) {
      const double out = map.outputTime(s);
      ASSERT_GE(out, lastOutput) << "trial " << trial << " at " << s;
      ASSERT_GE(out, 0);
      ASSERT_LE(out, map.duration + 1e-9);
      lastOutput = out;
      const double back = map.sourceTime(out);
      ASSERT_GE(back, lastSource - 1e-9) << "trial " << trial << " at " << s;
      lastSource = back;
      if (s >= map.parts.front().lower && s < map.parts.back().upper) { ASSERT_GE(back, s - 1e-9); }
    }
  }
}

}  // namespace
}  // namespace pictavo
