#include "recognition/text_rows.h"

#include <gtest/gtest.h>

namespace pictavo {
namespace {

using TextRows::Piece;
using TextRows::Spacing;

// Rows 20 px high, 30 px apart, characters 10 px wide.
QRect cell(int row, int firstColumn, int characters) { return QRect(10 * firstColumn, 30 * row, 10 * characters, 20); }

QRect united(const std::vector<Piece>& pieces, int block) {
  QRect box;
  for (const Piece& piece : pieces)
    if (piece.block == block) box |= piece.box;
  return box;
}

TEST(TextRowsTest, BlocksSideBySideAreReadAgainByRowsUnlessAGutterKeepsThemApart) {
  const auto table = [](int gap, Spacing spacing) {
    // Two fields a row, three rows: "permissions" then "owner", `gap` characters apart.
    std::vector<Piece> pieces;
    for (int row = 0; row < 3; ++row) {
      pieces.push_back({cell(row, 2, 10), 0, 10, spacing});
      pieces.push_back({cell(row, 12 + gap + (row == 1 ? 3 : 0), 5), 1, 5, spacing});
    }
    return pieces;
  };
  const struct {
    const char* what;
    std::vector<Piece> pieces;
    bool readAgain;
  } rows[] = {
      {"a terminal's fields two spaces apart", table(2, Spacing::monospaced), true},
      {"a terminal's fields five spaces apart", table(5, Spacing::monospaced), true},
      {"monospaced columns eight apart in every row", table(8, Spacing::monospaced), false},
      {"proportional columns three apart", table(3, Spacing::proportional), false},
      {"proportional words one apart", table(1, Spacing::proportional), true},
  };
  const QSize page(1000, 200);
  for (const auto& row : rows) {
    const std::vector<QRect> blocks{united(row.pieces, 0), united(row.pieces, 1)};
    const std::vector<QRect> regions = TextRows::rowRegions(row.pieces, blocks, page);
    ASSERT_EQ(regions.size(), row.readAgain ? 1u : 0u) << row.what;
    if (regions.empty()) continue;
    // Every row whole, out to the page's edges (the layout may have dropped a column of the table).
    EXPECT_EQ(regions[0].left(), 0) << row.what;
    EXPECT_EQ(regions[0].right(), page.width() - 1) << row.what;
    for (const Piece& piece : row.pieces) EXPECT_TRUE(regions[0].contains(piece.box)) << row.what;
  }
}

TEST(TextRowsTest, APartStopsAtTheNextBlockAndTakesInWhatLiesWithin) {
  std::vector<Piece> pieces;
  for (int row = 0; row < 3; ++row) {
    pieces.push_back({cell(row, 30, 8), 1, 8, Spacing::monospaced});
    pieces.push_back({cell(row, 40, 6), 2, 6, Spacing::monospaced});
  }
  // A sidebar far to the left, and a block the layout found empty over the table's middle.
  pieces.push_back({cell(0, 1, 9), 0, 9, Spacing::proportional});
  pieces.push_back({QRect(385, 0, 10, 80), 3, 0, Spacing::unknown});
  const std::vector<QRect> blocks{united(pieces, 0), united(pieces, 1), united(pieces, 2), united(pieces, 3)};
  const std::vector<QRect> regions = TextRows::rowRegions(pieces, blocks, QSize(1000, 200));
  ASSERT_EQ(regions.size(), 1u);
  EXPECT_EQ(regions[0].left(), blocks[0].right() + 1);
  EXPECT_EQ(regions[0].right(), 999);
  EXPECT_TRUE(regions[0].contains(blocks[3]));
  EXPECT_FALSE(regions[0].intersects(blocks[0]));
}

TEST(TextRowsTest, SpacingComesFromTheStepsWithinWords) {
  const struct {
    std::vector<std::vector<double>> words;
    Spacing spacing;
  } rows[] = {
      {{{5, 13, 21, 29.5, 37}, {61, 69, 77}}, Spacing::monospaced},
      {{{5, 9, 19, 24, 36}, {60, 66, 78}}, Spacing::proportional},
      {{{5, 13}, {40, 48}}, Spacing::unknown},
  };
  for (const auto& row : rows) EXPECT_EQ(TextRows::spacing(row.words), row.spacing) << row.words.front().size();
}

}  // namespace
}  // namespace pictavo

namespace pictavo {
namespace {

// Words the layout dropped between two blocks are ink, not a gutter: the blocks are read again as rows. Lines
// too short to tell their spacing ("12", "7") take the page's.
TEST(TextRowsTest, OnlyBlankSpaceBetweenBlocksCountsAsAGutter) {
  std::vector<Piece> pieces;
  for (int row = 0; row < 3; ++row) {
    pieces.push_back({cell(row, 2, 4), 0, 4, Spacing::monospaced});   // "line"
    pieces.push_back({cell(row, 20, 2), 1, 2, Spacing::unknown});     // "12", fourteen characters on
  }
  const std::vector<QRect> blocks{united(pieces, 0), united(pieces, 1)};
  const QSize page(1000, 200);
  const struct {
    const char* what;
    int blank;  // px, the widest blank run between them
    bool readAgain;
  } rows[] = {{"the gap is blank", 140, false}, {"dropped words lie in the gap, one space apart", 10, true}};
  for (const auto& row : rows) {
    const auto regions = TextRows::rowRegions(pieces, blocks, page, [&](const QRect&) { return row.blank; });
    EXPECT_EQ(regions.size(), row.readAgain ? 1u : 0u) << row.what;
  }
}

}  // namespace
}  // namespace pictavo
