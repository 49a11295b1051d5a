#include "recognition/recognition_tiling.h"

#include <QPainter>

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

// Bands of ink across a light page (first row, rows): cuts land in the empty rows nearest each ideal row, and a
// boundary without a gap in reach has no cut at all.
TEST(RecognitionTiling, CutsGoThroughTheEmptyRowsNearestEachIdealRow) {
  QImage page(300, 1000, QImage::Format_RGB32);
  page.fill(QColor(250, 250, 250));
  QPainter painter(&page);
  const std::pair<int, int> bands[] = {{0, 480}, {490, 300}, {800, 200}};  // gaps 480-489 and 790-799
  // Ink as text has it: dark strokes with light between them (a band of one colour would be empty).
  for (const auto& [first, rows] : bands)
    for (int x = 0; x < 300; x += 4) painter.fillRect(x, first, 2, rows, QColor(20, 20, 20));
  // A stroke in the middle of a light row is enough to make it not empty.
  painter.fillRect(150, 484, 1, 1, QColor(120, 120, 120));
  painter.end();
  const struct {
    std::vector<std::int64_t> ideals;
    std::int64_t reach;
    std::optional<std::vector<std::int64_t>> cuts;
  } rows[] = {
      {{500}, 40, std::vector<std::int64_t>{487}},       // the gap's lower part, below the stroke
      {{500, 780}, 40, std::vector<std::int64_t>{487, 791}},
      {{600}, 40, std::nullopt},                           // inside a band: nothing empty in reach
      {{780, 500}, 300, std::nullopt},                     // not in order
  };
  for (const auto& row : rows) {
    const auto cuts = RecognitionTiling::emptyRowsNear(page, row.ideals, row.reach);
    EXPECT_EQ(cuts, row.cuts) << row.ideals.front();
    if (!cuts) continue;
    for (const std::int64_t cut : *cuts)
      for (int x = 0; x < page.width(); ++x) ASSERT_GT(qGray(page.pixel(x, int(cut))), 200) << cut;
  }
  // A tall page's cuts sit one in each overlap of its tiles, so every line lies whole in one piece.
  QImage tall(400, 5000, QImage::Format_RGB32);
  tall.fill(Qt::white);
  const RecognitionTiling tiling(tall.width(), tall.height());
  const auto cuts = tiling.emptyRowCuts(tall);
  ASSERT_TRUE(cuts);
  ASSERT_EQ(cuts->size(), tiling.spans.size() - 1);
  for (std::size_t k = 0; k < cuts->size(); ++k) {
    EXPECT_GE((*cuts)[k], tiling.spans[k + 1].start);
    EXPECT_LE((*cuts)[k], tiling.spans[k].end);
  }
  EXPECT_FALSE(tiling.emptyRowCuts(QImage(400, 4000, QImage::Format_RGB32)));  // another picture's size
}

}  // namespace
}  // namespace pictavo
