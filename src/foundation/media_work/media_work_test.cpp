#include "foundation/media_work/media_work.h"

#include "platform/testing/event_loop.h"

#include <gtest/gtest.h>

#include <thread>

namespace pictavo {
namespace {

TEST(MediaWork, WaitsForEveryJobIncludingOneBegunWhileWaiting) {
  auto first = MediaWork::begin();
  bool idle = false;
  MediaWork::whenIdle([&] { idle = true; });
  processEventsUntil([] { return false; }, std::chrono::milliseconds(20));
  EXPECT_FALSE(idle);

  // Begun while the wait is registered, ended from another thread: still waited for.
  auto second = MediaWork::begin();
  first();
  processEventsUntil([] { return false; }, std::chrono::milliseconds(20));
  EXPECT_FALSE(idle);
  std::thread([&] { second(); }).join();
  ASSERT_TRUE(processEventsUntil([&] { return idle; }));
  EXPECT_EQ(MediaWork::count(), 0);
}

TEST(MediaWork, AnEndCalledTwiceEndsOneJob) {
  auto mine = MediaWork::begin();
  auto other = MediaWork::begin();
  mine();
  mine();
  EXPECT_EQ(MediaWork::count(), 1);
  other();
  bool idle = false;
  MediaWork::whenIdle([&] { idle = true; });
  EXPECT_FALSE(idle);  // always called back later, on the main queue
  ASSERT_TRUE(processEventsUntil([&] { return idle; }));
}

}  // namespace
}  // namespace pictavo
