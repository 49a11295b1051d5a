#include "recognition/tile_line_merging.h"

#include "recognition/recognition_cancellation.h"

#include <gtest/gtest.h>

namespace pictavo {
namespace {

TileLine line(QString text, QRectF rect, std::int64_t tile, double depth) {
  return {std::move(text), rect, tile, depth, false, false, 0, 0};
}

TEST(TileLineMerging, DuplicatesOfNeighbouringTilesKeepTheDeeperCopy) {
  const QRectF r(10, 100, 200, 20);
  const struct {
    double depth2, depth3;
    std::int64_t keptTile;
  } rows[] = {{50, 80, 3}, {80, 50, 2}, {60, 60, 2}};
  for (const auto& row : rows) {
    const auto kept = CaptureRecognition::dedupeTileLines(
        {line("a", r, 2, row.depth2), line("a", r.translated(2, 1), 3, row.depth3)});
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].tile, row.keptTile);
  }
  // Two overlapping lines of one tile are both kept; a line two tiles away is never compared.
  EXPECT_EQ(CaptureRecognition::dedupeTileLines({line("a", r, 2, 1), line("b", r, 2, 1)}).size(), 2u);
  EXPECT_EQ(CaptureRecognition::dedupeTileLines({line("a", r, 1, 1), line("b", r, 3, 1)}).size(), 2u);
}

TEST(TileLineMerging, SeamLinesReplaceOnlyWhatTheyCover) {
  const QRectF left(10, 100, 100, 20), right(115, 100, 100, 20);
  const struct {
    const char* name;
    std::vector<TileLine> tiles;
    TileLine seam;
    std::vector<QString> texts;
  } rows[] = {
      {"spans two pieces with 90 %", {line("abcde", left, 1, 5), line("fghij", right, 1, 5)},
       line("abcde fghi", QRectF(10, 100, 205, 20), 0, 9), {"abcde fghi"}},
      {"fewer than 90 %", {line("abcde", left, 1, 5), line("fghij", right, 1, 5)},
       line("abcdefgh", QRectF(10, 100, 205, 20), 0, 9), {"abcde", "fghij"}},
      {"narrower than the line", {line("abcde", QRectF(10, 100, 200, 20), 1, 5)},
       line("abcdefghijk", QRectF(30, 100, 150, 20), 0, 9), {"abcde"}},
      {"wider and longer", {line("abcde", left, 1, 5)}, line("abcdef", QRectF(10, 100, 107, 20), 0, 9), {"abcdef"}},
      {"wider, same text", {line("abcde", left, 1, 5)}, line("abc de", QRectF(10, 100, 107, 20), 0, 9), {"abcde"}},
      {"not seen by tiles", {line("top", QRectF(10, 10, 100, 20), 1, 5)}, line("new", QRectF(10, 300, 50, 20), 0, 9),
       {"top", "new"}},
  };
  for (const auto& row : rows) {
    const auto merged = CaptureRecognition::mergeSeamLines(row.tiles, {row.seam}, nullptr);
    ASSERT_TRUE(merged) << row.name;
    std::vector<QString> texts;
    for (const auto& l : *merged) texts.push_back(l.text);
    EXPECT_EQ(texts, row.texts) << row.name;
  }
}

TEST(TileLineMerging, ResultIsOrderedAndCancellationEndsIt) {
  const auto merged = CaptureRecognition::mergeSeamLines(
      {line("b", QRectF(50, 10, 10, 10), 0, 1), line("c", QRectF(0, 40, 10, 10), 0, 1)},
      {line("a", QRectF(0, 10, 10, 10), 0, 1)}, nullptr);
  ASSERT_TRUE(merged);
  EXPECT_EQ((*merged)[0].text, "a");
  EXPECT_EQ((*merged)[1].text, "b");
  EXPECT_EQ((*merged)[2].text, "c");
  RecognitionCancellation cancelled;
  cancelled.cancel();
  EXPECT_EQ(CaptureRecognition::mergeSeamLines({}, {}, &cancelled).error(), RecognitionError::cancelled());
}

}  // namespace
}  // namespace pictavo
