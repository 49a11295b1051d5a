#include "recognition/recognition_tiling.h"

#include <gtest/gtest.h>

namespace pictavo {
namespace {

using Span = RecognitionTiling::Span;

TEST(RecognitionTiling, WorkedExamples) {
  const struct {
    std::int64_t width, height;
    bool vertical;
    std::vector<Span> spans;
  } rows[] = {
      {1000, 10000, true, {{0, 2048}, {1590, 3638}, {3181, 5229}, {4771, 6819}, {6362, 8410}, {7952, 10000}}},
      {3000, 7600, true, {{0, 4500}, {3100, 7600}}},
      {1600, 4097, true, {{0, 2400}, {1697, 4097}}},
      {1200, 4096, true, {{0, 4096}}},
      {4097, 1024, false, {{0, 2048}, {1025, 3073}, {2049, 4097}}},
      {12000, 3000, false, {{0, 4500}, {3750, 8250}, {7500, 12000}}},
      {8000, 12000, true, {{0, 12000}}},
      {1639, 4097, true, {{0, 4097}}},     // aspect just under 2.5
      {1638, 4096 + 1, true, {{0, 2457}, {1640, 4097}}},
      {2000, 5000, true, {{0, 3000}, {2000, 5000}}},  // exactly 2.5
      {16000, 4000, false, {{0, 6000}, {5000, 11000}, {10000, 16000}}},  // exactly 4
      {15600, 4000, true, {{0, 4000}}},    // aspect 3.9
  };
  for (const auto& row : rows) {
    const RecognitionTiling tiling(row.width, row.height);
    EXPECT_EQ(tiling.vertical, row.vertical) << row.width << "x" << row.height;
    EXPECT_EQ(tiling.spans, row.spans) << row.width << "x" << row.height;
  }
}

TEST(RecognitionTiling, BandsPartitionTheAxisAndWindowsSitOnSeams) {
  const RecognitionTiling tiling(1000, 10000);
  const std::vector<std::pair<double, double>> bands = {{0, 1819},    {1819, 3409.5}, {3409.5, 5000},
                                                        {5000, 6590.5}, {6590.5, 8181}, {8181, 10000}};
  for (std::size_t i = 0; i < bands.size(); ++i) EXPECT_EQ(tiling.ownBand(i), bands[i]) << i;
  std::vector<double> starts;
  for (const QRectF& window : tiling.seamWindows()) {
    EXPECT_EQ(window.width(), 1000);
    EXPECT_EQ(window.height(), 2048);
    starts.push_back(window.top());
  }
  EXPECT_EQ(starts, (std::vector<double>{795, 2385, 3976, 5566, 7157}));
  const RecognitionTiling wide(4097, 1024);
  EXPECT_EQ(wide.seamWindows().back(), QRectF(1537, 0, 2048, 1024));
  EXPECT_TRUE(RecognitionTiling(500, 500).seamWindows().empty());
}

}  // namespace
}  // namespace pictavo
