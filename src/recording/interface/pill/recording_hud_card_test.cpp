#include "recording/interface/pill/recording_hud_card.h"

#include <gtest/gtest.h>

namespace pictavo {
namespace {

TEST(RecordingHUDCard, ALowCardIsACapsule) {
  RecordingHUDCard card(20, 16, 8);
  card.resize(200, 26);
  EXPECT_EQ(card.drawnRadius(), 13);
  card.resize(200, 80);
  EXPECT_EQ(card.drawnRadius(), 20);
  EXPECT_EQ(card.radius(), 20);
}

TEST(RecordingHUDCard, FramesGivenFromTheBottomLeftLandWhereQtPutsThem) {
  struct Row {
    double x, y, w, h, parent;
    QRect expected;
  } rows[] = {
      {20, 28, 100, 52, 90, QRect(20, 10, 100, 52)},
      {0, 0, 10, 10, 10, QRect(0, 0, 10, 10)},
      // Half a point rounds away from zero.
      {2.5, 1.5, 10, 10, 20, QRect(3, 9, 10, 10)},
  };
  for (const Row& row : rows)
    EXPECT_EQ(hudFrame(row.x, row.y, row.w, row.h, row.parent), row.expected) << row.x << "," << row.y;
}

}  // namespace
}  // namespace pictavo
