#include "app/termination_signal.h"

#include "platform/testing/event_loop.h"

#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>

namespace pictavo {
namespace {

TEST(TerminationSignalTest, SigtermBecomesACallOnTheMainThread) {
  int calls = 0;
  bool onMainThread = false;
  TerminationSignal signal([&] {
    ++calls;
    onMainThread = QThread::currentThread() == qApp->thread();
  });
  ASSERT_EQ(std::raise(SIGTERM), 0);
  ASSERT_TRUE(processEventsUntil([&] { return calls == 1; }));
  EXPECT_TRUE(onMainThread);
  ASSERT_EQ(std::raise(SIGTERM), 0);
  EXPECT_TRUE(processEventsUntil([&] { return calls == 2; }));
}

}  // namespace
}  // namespace pictavo
