#include "platform/dispatch/processor_wait.h"

#include <gtest/gtest.h>

#include <sched.h>

#include <atomic>
#include <thread>
#include <vector>

namespace pictavo {
namespace {

using namespace std::chrono_literals;

// Runs on the processor the calling thread is on, and only there.
void keepToProcessor(int processor) {
  cpu_set_t set;
  CPU_ZERO(&set);
  CPU_SET(processor, &set);
  ASSERT_EQ(::sched_setaffinity(0, sizeof set, &set), 0);
}

TEST(ProcessorWaitTest, ThreadsCrowdedOnOneProcessorWaitForIt) {
  const int processor = ::sched_getcpu();
  ASSERT_GE(processor, 0);
  ProcessorWait wait(0);
  std::atomic<bool> done = false;
  std::vector<std::thread> spinning;
  for (int i = 0; i < 3; ++i)
    spinning.emplace_back([&] {
      keepToProcessor(processor);
      while (!done) {
      }
    });
  // Three threads for one processor: each waits about two thirds of the time.
  ProcessorWait::Clock::duration waited{};
  const auto until = ProcessorWait::Clock::now() + 20s;
  while (waited < 200ms && ProcessorWait::Clock::now() < until) {
    std::this_thread::sleep_for(20ms);
    waited += wait.sinceLast();
  }
  done = true;
  for (std::thread& thread : spinning) thread.join();
  EXPECT_GE(waited, 200ms);
}

TEST(ProcessorWaitTest, ASleepingProcessWaitsForNoProcessorAndAnEndedOneForNothing) {
  ProcessorWait own(0);
  std::this_thread::sleep_for(300ms);
  EXPECT_LT(own.sinceLast(), 150ms);
  ProcessorWait gone(0x7ffffff0);
  EXPECT_EQ(gone.sinceLast(), ProcessorWait::Clock::duration::zero());
}

}  // namespace
}  // namespace pictavo
