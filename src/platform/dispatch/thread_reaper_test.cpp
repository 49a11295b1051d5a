#include "platform/dispatch/thread_reaper.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <vector>

namespace pictavo {
namespace {

using namespace std::chrono_literals;

TEST(ThreadReaperTest, JoinsInTurnOffTheCallerAndItsEndWaitsForTheRest) {
  std::vector<int> joined;
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  const std::thread::id caller = std::this_thread::get_id();
  std::atomic<bool> offTheCaller{true};
  {
    ThreadReaper reaper(1h);
    for (int i = 0; i < 3; ++i)
      reaper.add([&, i] {
        released.wait();
        if (std::this_thread::get_id() == caller) offTheCaller = false;
        joined.push_back(i);
      });
    // Adding never waits for a join, even one that cannot finish yet.
    release.set_value();
  }
  EXPECT_TRUE(offTheCaller);
  EXPECT_EQ(joined, (std::vector<int>{0, 1, 2}));
}

TEST(ThreadReaperTest, AJoinThatNeverReturnsHoldsTheEndNoLongerThanItsLimit) {
  auto release = std::make_shared<std::promise<void>>();
  std::shared_future<void> released = release->get_future().share();
  auto started = std::make_shared<std::promise<void>>();
  std::future<void> begun = started->get_future();
  auto finished = std::make_shared<std::promise<void>>();
  std::future<void> over = finished->get_future();
  {
    ThreadReaper reaper(50ms);
    reaper.add([started, released, finished] {
      started->set_value();
      released.wait();
      finished->set_value();
    });
    begun.wait();
  }  // returns with the join still stuck
  EXPECT_EQ(over.wait_for(0s), std::future_status::timeout);
  // The thread it left still finishes cleanly once its join returns.
  release->set_value();
  over.wait();
}

}  // namespace
}  // namespace pictavo
