#include "platform/dispatch/processor_wait.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <sched.h>

#include <atomic>
#include <thread>
#include <vector>

namespace pictavo {
namespace {

using namespace std::chrono_literals;

// Runs on `processor`, and only there.
void keepToProcessor(int processor) {
  cpu_set_t set;
  CPU_ZERO(&set);
  CPU_SET(processor, &set);
  ASSERT_EQ(::sched_setaffinity(0, sizeof set, &set), 0);
}

// Three threads crowded on one processor each wait for it about two thirds of the time; a process blocked on
// its input meanwhile waits for none, and one that has ended tells nothing.
TEST(ProcessorWaitTest, ThreadsCrowdedOnOneProcessorWaitForItAndABlockedProcessDoesNot) {
  QProcess blocked;
  blocked.start(QStringLiteral("cat"), QStringList{});
  ASSERT_TRUE(blocked.waitForStarted());
  // Once it has echoed a line it is up and waiting for the next.
  blocked.write("up\n");
  ASSERT_TRUE(blocked.waitForReadyRead());
  ProcessorWait blockedWait(pid_t(blocked.processId()));
  const int processor = ::sched_getcpu();
  ASSERT_GE(processor, 0);
  ProcessorWait crowdedWait(0);
  std::atomic<bool> done = false;
  std::vector<std::thread> spinning;
  for (int i = 0; i < 3; ++i)
    spinning.emplace_back([&] {
      keepToProcessor(processor);
      while (!done) {
      }
    });
  ProcessorWait::Clock::duration crowded{};
  const auto until = ProcessorWait::Clock::now() + 20s;
  while (crowded < 200ms && ProcessorWait::Clock::now() < until) crowded += crowdedWait.sinceLast();
  done = true;
  for (std::thread& thread : spinning) thread.join();
  EXPECT_GE(crowded, 200ms);
  EXPECT_LT(blockedWait.sinceLast(), 50ms);

  blocked.closeWriteChannel();
  ASSERT_TRUE(blocked.waitForFinished());
  EXPECT_EQ(blockedWait.sinceLast(), ProcessorWait::Clock::duration::zero());
}

}  // namespace
}  // namespace pictavo
