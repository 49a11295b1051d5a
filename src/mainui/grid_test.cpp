#include "mainui/grid.h"
#include "mainui/grid_sizing.h"

#include <gtest/gtest.h>

namespace pictavo::MainUI {
namespace {

class TallItem : public QWidget, public GridSizing {
 public:
  explicit TallItem(double height) : height_(height) {}
  double preferredHeight(double) const override { return height_; }

 private:
  double height_;
};

QList<QWidget*> plainItems(int count) {
  QList<QWidget*> items;
  for (int i = 0; i < count; ++i) items.append(new QWidget);
  return items;
}

TEST(GridTest, ColumnsAndColumnWidthFollowTheWidth) {
  struct Case {
    double width;
    int maxColumns;
    int columns;
    double columnWidth;
  };
  const Case cases[] = {
      {640, 0, 3, 202},  // (640 + 16) / 216 = 3.03
      {640, 2, 2, 312},  // capped: (640 - 16) / 2
      {100, 0, 1, 100},  // no whole column still gets one
      {647, 0, 3, 205},  // floor((647 - 32) / 3) = 205
      {864, 0, 4, 204},  // (864 + 16) / 216 = 4.07
  };
  for (const Case& c : cases) {
    Grid grid(200, 120, 16);
    if (c.maxColumns > 0) grid.setMaxColumns(c.maxColumns);
    EXPECT_EQ(grid.columns(c.width), c.columns) << c.width;
    EXPECT_EQ(grid.columnWidth(c.width), c.columnWidth) << c.width;
  }
}

TEST(GridTest, ContentHeightCountsWholeRowsAndNothingForNoItems) {
  Grid grid(200, 120, 16);
  EXPECT_EQ(grid.contentHeight(640), 0);
  grid.setItems(plainItems(7));
  EXPECT_EQ(grid.contentHeight(640), 3 * 120 + 2 * 16);
  // The intrinsic height of a too-narrow grid is computed at the least column width: one column of 7 rows.
  EXPECT_EQ(grid.heightForWidth(100), 7 * 120 + 6 * 16);
}

TEST(GridTest, AnItemThatWantsMoreHeightRaisesEveryRowToAWholePoint) {
  Grid grid(200, 120, 16);
  QList<QWidget*> items = plainItems(3);
  items.append(new TallItem(150.2));
  grid.setItems(items);
  EXPECT_EQ(grid.effectiveRowHeight(640), 151);
  grid.show();
  grid.resize(640, 400);
  EXPECT_EQ(grid.items()[0]->geometry(), QRect(0, 0, 202, 151));
  EXPECT_EQ(grid.items()[3]->geometry(), QRect(0, 167, 202, 151));
  EXPECT_EQ(grid.items()[2]->geometry(), QRect(436, 0, 202, 151));
}

TEST(GridTest, ResizingTracksTheWidthAndNewItemsForgetIt) {
  Grid grid(200, 120, 16);
  grid.setItems(plainItems(2));
  grid.show();
  grid.resize(640, 200);
  EXPECT_EQ(grid.lastWidth(), 640);
  grid.setItems(plainItems(1));
  EXPECT_EQ(grid.lastWidth(), -1);
  grid.resize(641, 200);
  EXPECT_EQ(grid.lastWidth(), 641);
  grid.setMaxColumns(0);
  EXPECT_EQ(grid.maxColumns(), 1);
  EXPECT_EQ(grid.lastWidth(), -1);
}

}  // namespace
}  // namespace pictavo::MainUI
