#include "capture/delivery/quickpanel/quick_swipe.h"

#include <gtest/gtest.h>

namespace pictavo {
namespace {

QuickSwipe swipeOf(std::initializer_list<std::pair<double, double>> moves, double edge = 1) {
  QuickSwipe swipe;
  swipe.edge = edge;
  for (const auto& [time, dx] : moves) swipe.move(dx, time);
  return swipe;
}

TEST(QuickSwipe, ACardGoesPastAThirdOrOnAFastFlick) {
  const struct {
    QuickSwipe swipe;
    bool cancelled;
    bool flyOut;
  } rows[] = {
      {swipeOf({{0, 50}, {1, 60}}), false, true},           // slow, but past 320 / 3
      {swipeOf({{0, 50}, {1, 50}}), false, false},          // slow and short
      {swipeOf({{0, 2}, {0.02, 18}}), false, true},         // 18 points in 0.02 s: 900 per second
      {swipeOf({{0, 2}, {0.003, 18}}), false, false},       // samples too close to measure a speed
      {swipeOf({{0, 120}, {0.02, 18}}), true, false},       // cancelled springs back wherever it is
      {swipeOf({{0, -200}, {0.02, -100}}), false, false},   // away from the edge always springs back
  };
  for (const auto& row : rows)
    EXPECT_EQ(row.swipe.release(row.cancelled, false, false).flyOut, row.flyOut) << row.swipe.travel;
}

TEST(QuickSwipe, FasterReleasesFlyOutQuickerWithinBounds) {
  const auto slow = swipeOf({{0, 50}, {1, 60}}).release(false, false, false);
  EXPECT_DOUBLE_EQ(slow.targetOffset, 336);
  EXPECT_NEAR(slow.duration, (336.0 - 110) / 1200, 1e-12) << "at the floor speed of 1200 points per second";
  const auto fast = swipeOf({{0, 10}, {0.01, 100}}).release(false, false, false);
  EXPECT_DOUBLE_EQ(fast.duration, 0.08) << "never below 0.08 s";
  const auto near = swipeOf({{0, 5}, {0.01, 10}}).release(false, false, true);
  EXPECT_DOUBLE_EQ(near.targetOffset, 272);
  EXPECT_NEAR(near.duration, (272.0 - 15) / 1200, 1e-12);
  const auto left = swipeOf({{0, -120}}, -1).release(false, false, false);
  EXPECT_TRUE(left.flyOut);
  EXPECT_DOUBLE_EQ(left.targetOffset, -336) << "a left-corner panel throws cards to the left";
}

TEST(QuickSwipe, ReducedMotionFadesInPlaceOrSnapsBack) {
  const auto gone = swipeOf({{0, 200}}).release(false, true, false);
  EXPECT_TRUE(gone.flyOut);
  EXPECT_DOUBLE_EQ(gone.duration, 0.12);
  EXPECT_DOUBLE_EQ(swipeOf({{0, 20}}).release(false, true, false).duration, 0);
  EXPECT_DOUBLE_EQ(swipeOf({{0, 20}}).release(false, false, false).duration, 0.22);
}

TEST(QuickSwipe, TheCardFollowsTheFingersAndFadesAtMostToFortyPercent) {
  const QuickSwipe toward = swipeOf({{0, 100}});
  EXPECT_DOUBLE_EQ(toward.offset(), 100);
  EXPECT_NEAR(toward.alpha(), 1 - 0.9 * 100 / 320, 1e-12);
  EXPECT_DOUBLE_EQ(swipeOf({{0, -100}}).offset(), -25) << "a quarter as far away from the edge";
  EXPECT_DOUBLE_EQ(swipeOf({{0, -100}}, -1).offset(), -100);
  EXPECT_DOUBLE_EQ(swipeOf({{0, 1000}}).alpha(), 0.4);

  const QuickSwipe old = swipeOf({{0, 10}, {0.05, 10}, {0.2, 10}});
  EXPECT_EQ(old.samples.size(), 1u) << "only the last 0.1 s counts";
}

TEST(ScrollBurst, APauseOfATenthOfASecondEndsAGesture) {
  ScrollBurst burst;
  EXPECT_EQ(burst.feed(1.00), ScrollBurst::Phase::began);
  EXPECT_EQ(burst.feed(1.05), ScrollBurst::Phase::changed);
  EXPECT_FALSE(burst.endedBy(1.10));
  EXPECT_TRUE(burst.endedBy(1.16));
  EXPECT_FALSE(burst.endedBy(1.30)) << "it ends once";
  EXPECT_EQ(burst.feed(1.31), ScrollBurst::Phase::began);
  EXPECT_EQ(burst.feed(1.50), ScrollBurst::Phase::began) << "a gap starts a new gesture";
}

}  // namespace
}  // namespace pictavo
