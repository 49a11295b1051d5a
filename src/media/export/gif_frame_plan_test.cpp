#include "media/export/gif_frame_plan.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

namespace pictavo {
namespace {

TEST(GIFFramePlan, FrameRateAndCountWithinTheLimits) {
  struct Case {
    double duration;
    int requested;
    int fps;
    int frames;
    double lastTime;
  };
  const Case cases[] = {
      {45, 15, 15, 450, 449.0 / 15},  // nothing after 30 s
      {0.05, 15, 15, 1, 0},
      {2.0, 10, 10, 20, 1.9},
      {1.01, 10, 10, 11, 1.0},  // min(1.009, 1.0)
      {0, 15, 15, 1, 0},
      {5, 0, 1, 5, 4},
      {5, 1, 1, 5, 4},
      {5, 60, 30, 150, 149.0 / 30},
      {5, 120, 30, 150, 149.0 / 30},
  };
  for (const Case& c : cases) {
    const GIFFramePlan plan = GIFFramePlan::make(c.duration, c.requested);
    EXPECT_EQ(plan.framesPerSecond, c.fps) << c.duration << " at " << c.requested;
    EXPECT_EQ(plan.frameCount, c.frames) << c.duration << " at " << c.requested;
    EXPECT_DOUBLE_EQ(plan.outputTime(plan.frameCount - 1), c.lastTime) << c.duration << " at " << c.requested;
    EXPECT_DOUBLE_EQ(plan.outputTime(0), 0);
  }
}

TEST(GIFFramePlan, DelaysAddUpWithoutDrift) {
  struct Case {
    int fps;
    std::vector<int> first;
  };
  const Case cases[] = {
      {15, {7, 6, 7, 7, 6, 7}},
      {30, {3, 4, 3, 3, 4, 3}},
      {24, {4, 4, 5, 4, 4, 4, 4, 4, 5}},
      {10, {10, 10, 10}},
      {1, {100, 100}},
  };
  for (const Case& c : cases) {
    const GIFFramePlan plan = GIFFramePlan::make(30, c.fps);
    std::vector<int> delays;
    for (int i = 0; i < int(c.first.size()); ++i) delays.push_back(plan.delay(i));
    EXPECT_EQ(delays, c.first) << c.fps;
    int total = 0;
    for (int i = 0; i < plan.frameCount; ++i) total += plan.delay(i);
    EXPECT_EQ(total, 3000) << c.fps;  // 30 s in hundredths
  }
}

TEST(GIFFramePlan, EncodingWorkersFollowTheProcessorCount) {
  const std::pair<int, int> cases[] = {{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 2}, {7, 3}, {8, 4}, {16, 4}};
  for (const auto& [processors, workers] : cases)
    EXPECT_EQ(GIFFramePlan::encodingWorkers(processors), workers) << processors;
}

}  // namespace
}  // namespace pictavo
