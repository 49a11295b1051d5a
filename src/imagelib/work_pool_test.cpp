#include "imagelib/work_pool.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>
#include <set>
#include <thread>

namespace pictavo::imagelib {
namespace {

// Work nobody waits for, on a thread below the process's priority, stays on that thread: the pool's threads
// would run it at the process's priority.
TEST(WorkPool, ACallerBelowTheProcessPriorityRunsEveryItemItself) {
  if (::getpriority(PRIO_PROCESS, static_cast<id_t>(::getpid())) >= 19) GTEST_SKIP() << "already at the lowest nice";
  std::set<std::thread::id> ran;
  std::size_t items = 0;
  std::thread::id caller;
  std::thread([&] {
    const auto thread = static_cast<id_t>(::gettid());
    ASSERT_EQ(::setpriority(PRIO_PROCESS, thread, std::min(::getpriority(PRIO_PROCESS, thread) + 10, 19)), 0);
    caller = std::this_thread::get_id();
    std::mutex lock;
    WorkPool::shared().parallelFor(64, [&](std::size_t) {
      std::lock_guard guard(lock);
      ran.insert(std::this_thread::get_id());
      ++items;
    });
  }).join();
  EXPECT_EQ(items, 64u);
  EXPECT_EQ(ran, std::set<std::thread::id>{caller});
}

}  // namespace
}  // namespace pictavo::imagelib
