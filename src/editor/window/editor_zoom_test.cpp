#include "editor/window/editor_zoom.h"

#include <gtest/gtest.h>

namespace pictavo {
namespace {

TEST(EditorZoom, StepsFollowTheLadderWithATolerance) {
  struct Row {
    double from;
    double in;
    double out;
  };
  const Row rows[] = {
      {0.333, 0.5, 0.33},  // in skips 0.33, which 0.333 already is within the tolerance
      {0.5, 0.67, 0.33},
      {1, 1.25, 0.9},
      {8, 8, 6},
      {7.9995, 8, 6},
      {0.1, 0.25, 0.05},
      {0.05, 0.1, 0.05},
      {0.07, 0.1, 0.05},
  };
  for (const Row& row : rows) {
    EXPECT_DOUBLE_EQ(EditorZoom::stepIn(row.from), row.in) << row.from;
    EXPECT_DOUBLE_EQ(EditorZoom::stepOut(row.from), row.out) << row.from;
  }
}

TEST(EditorZoom, FitNeverEnlargesAndLeavesRoomAroundTheCanvas) {
  // A small capture in a large window stays at actual size.
  EXPECT_EQ(EditorZoom::fit({899, 727}, {400, 300}), 1.0);
  // Wide: limited across, (W - 64) / w.
  EXPECT_DOUBLE_EQ(*EditorZoom::fit({899, 727}, {3000, 1000}), (899.0 - 64) / 3000);
  // Tall: limited down, (H - 104) / h.
  EXPECT_DOUBLE_EQ(*EditorZoom::fit({899, 727}, {500, 2000}), (727.0 - 104) / 2000);
  // Never below the minimum.
  EXPECT_DOUBLE_EQ(*EditorZoom::fit({899, 727}, {100000, 100000}), EditorZoom::minimum);
  // Too small a view or an empty canvas decides nothing.
  EXPECT_FALSE(EditorZoom::fit({80, 727}, {400, 300}));
  EXPECT_FALSE(EditorZoom::fit({899, 80}, {400, 300}));
  EXPECT_FALSE(EditorZoom::fit({899, 727}, {0, 300}));
}

TEST(EditorZoom, ReadOutRoundsToWholePercent) {
  EXPECT_EQ(EditorZoom::label(1), QStringLiteral("100%"));
  EXPECT_EQ(EditorZoom::label(0.6667), QStringLiteral("67%"));
  EXPECT_EQ(EditorZoom::label(0.05), QStringLiteral("5%"));
  EXPECT_EQ(EditorZoom::label(0.125), QStringLiteral("13%"));
  EXPECT_EQ(EditorZoom::clamp(12), 8);
  EXPECT_EQ(EditorZoom::clamp(0.01), 0.05);
}

}  // namespace
}  // namespace pictavo
