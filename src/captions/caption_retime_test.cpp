#include "captions/caption_text.h"

#include "media/scene/video_time_map.h"

#include <gtest/gtest.h>

namespace pictavo {
namespace {

VideoTimeMap mapOf(std::vector<std::pair<double, double>> parts, std::vector<double> rates) {
  VideoTimeMap map;
  double output = 0;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    map.parts.push_back({parts[i].first, parts[i].second});
    if (i < rates.size()) output += (parts[i].second - parts[i].first) / rates[i];
    map.outputEnds.push_back(output);
  }
  map.rates = std::move(rates);
  map.duration = output;
  return map;
}

TEST(CaptionRetime, ThroughCutsTrimsAndSpeedUps) {
  const VideoTimeMap cut = mapOf({{0, 6}, {8, 20}}, {1, 1});
  struct Row {
    const char* name;
    VideoTimeMap map;
    double start, end;
    std::optional<std::pair<double, double>> expected;
  };
  const Row rows[] = {
      {"before a cut", cut, 5, 7, std::pair{5.0, 6.0}},
      {"across a cut", cut, 5, 9, std::pair{5.0, 7.0}},
      {"inside a cut", cut, 6.5, 7.5, std::nullopt},
      {"0.1 s kept", cut, 5.9, 6.05, std::nullopt},
      {"exactly 0.2 s kept", cut, 5.8, 6.0, std::pair{5.8, 6.0}},
      {"after the cut", cut, 10, 12, std::pair{8.0, 10.0}},
      {"trimmed start", mapOf({{0.5, 10}}, {1}), 0, 1, std::pair{0.0, 0.5}},
      {"into a speed-up", mapOf({{0, 3}, {3, 10}}, {1, 2}), 2, 4, std::pair{2.0, 3.0}},
      {"inside a speed-up", mapOf({{0, 3}, {3, 10}}, {1, 2}), 4, 6, std::nullopt},
      {"speed-up inside the line", mapOf({{0, 3}, {3, 5}, {5, 10}}, {1, 2, 1}), 2, 6, std::pair{2.0, 5.0}},
      {"rate just above 1", mapOf({{0, 10}}, {1.0001}), 2, 4, std::nullopt},
      {"part without a rate", mapOf({{0, 3}, {3, 6}, {6, 10}}, {1, 1}), 7, 9, std::nullopt},
      {"no parts", VideoTimeMap{}, 0, 5, std::nullopt},
  };
  for (const Row& row : rows) {
    const CaptionLine line{row.start, row.end, {"text"}, CaptionWordRange{0, 1}};
    const auto kept = CaptionText::retime({line}, row.map);
    EXPECT_EQ(CaptionText::keeps(line, row.map), row.expected.has_value()) << row.name;
    if (!row.expected) {
      EXPECT_TRUE(kept.empty()) << row.name;
      continue;
    }
    ASSERT_EQ(kept.size(), 1u) << row.name;
    EXPECT_NEAR(kept[0].start, row.expected->first, 1e-9) << row.name;
    EXPECT_NEAR(kept[0].end, row.expected->second, 1e-9) << row.name;
    EXPECT_EQ(kept[0].rows, line.rows);
    EXPECT_EQ(kept[0].words, line.words);
  }
  EXPECT_TRUE(CaptionText::retime({}, cut).empty());
}

TEST(CaptionRetime, MatchesTheEditsOwnMap) {
  VideoEdit edit;
  edit.cuts = {{.start = 6, .end = 8}};
  const VideoTimeMap map(edit, 20);
  const auto kept = CaptionText::retime({{5, 9, {"across"}}, {6.5, 7.5, {"gone"}}, {10, 12, {"later"}}}, map);
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_NEAR(kept[0].end, 7, 1e-9);
  EXPECT_NEAR(kept[1].start, 8, 1e-9);
}

}  // namespace
}  // namespace pictavo
