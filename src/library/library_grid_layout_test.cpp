#include "library/library_grid_layout.h"

#include <gtest/gtest.h>

namespace pictavo {
namespace {

TEST(LibraryGridLayoutTest, ItemSizeFollowsTheContentWidth) {
  struct Case {
    double contentWidth;
    int columns;
    QSize size;
  };
  const Case cases[] = {
      {172, 1, {99, 119}},    // 100 left after the margins
      {120, 1, {99, 119}},    // narrower still counts as 100
      {285, 1, {212, 204}},   // 154.5 rounds away from zero
      {286, 2, {99, 119}},    // 214 available: two columns at least
      {472, 2, {192, 189}},   // 400 available
      {1000, 5, {173, 174}},
      {1400, 8, {152, 159}},
  };
  for (const Case& c : cases) {
    const auto size = LibraryGridLayout::itemSize(c.contentWidth);
    EXPECT_EQ(size.columns, c.columns) << c.contentWidth;
    EXPECT_EQ(size.size, c.size) << c.contentWidth;
  }
}

TEST(LibraryGridLayoutTest, SectionsStackHeadersAndRowsAndHitTestingFindsTiles) {
  LibraryGridLayout layout;
  // 472 wide: 2 columns of 192 x 189, spread over 400 points.
  layout.update({{true, 3}, {false, 1}}, 472);
  EXPECT_EQ(layout.headerRect(0), QRect(0, 0, 472, 32));
  EXPECT_EQ(layout.itemRect({0, 0}), QRect(36, 36, 192, 189));
  EXPECT_EQ(layout.itemRect({0, 1}), QRect(36 + 192 + 16, 36, 192, 189));
  EXPECT_EQ(layout.itemRect({0, 2}), QRect(36, 36 + 189 + 16, 192, 189));
  const int second = 36 + 2 * 189 + 16 + 18;
  EXPECT_EQ(layout.headerRect(1), QRect(0, second, 472, 8));
  EXPECT_EQ(layout.itemRect({1, 0}).top(), second + 8 + 4);
  EXPECT_EQ(layout.contentHeight(), second + 8 + 4 + 189 + 18);

  EXPECT_EQ(layout.pathAt({40, 40}), (LibraryGridLayout::Path{0, 0}));
  EXPECT_EQ(layout.pathAt({232, 40}), std::nullopt);  // the gap between tiles
  EXPECT_EQ(layout.pathAt({300, 300}), std::nullopt);  // no fourth tile in the first section
  EXPECT_EQ(layout.pathAt({40, second + 20}), (LibraryGridLayout::Path{1, 0}));

  const auto visible = layout.pathsIn(QRect(0, 240, 472, 10));
  EXPECT_EQ(visible, (std::vector<LibraryGridLayout::Path>{{0, 2}}));
  EXPECT_EQ(layout.pathFor(3), (LibraryGridLayout::Path{1, 0}));
  EXPECT_EQ(layout.pathFor(4), std::nullopt);
}

TEST(LibraryGridLayoutTest, VerticalNeighboursCrossSectionsAndStopAtTheEnds) {
  LibraryGridLayout layout;
  layout.update({{true, 3}, {true, 2}}, 472);
  using P = LibraryGridLayout::Path;
  EXPECT_EQ(layout.verticalNeighbour({0, 1}, 1), (P{0, 2}));  // the short last row takes its last tile
  EXPECT_EQ(layout.verticalNeighbour({0, 2}, 1), (P{1, 0}));
  EXPECT_EQ(layout.verticalNeighbour({1, 1}, -1), (P{0, 2}));
  EXPECT_EQ(layout.verticalNeighbour({0, 0}, -1), std::nullopt);
  EXPECT_EQ(layout.verticalNeighbour({1, 0}, 1), std::nullopt);
}

}  // namespace
}  // namespace pictavo
