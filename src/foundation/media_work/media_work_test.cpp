#include "foundation/media_work/media_work.h"
#include "foundation/media_work/stoppable_job_test_support.h"

#include "platform/testing/event_loop.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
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

namespace pictavo {
namespace {

using testsupport::StoppableJob;

TEST(MediaWork, ASpawnedThreadCountsUntilItsWorkReturns) {
  StoppableJob job;
  job.spawn();
  EXPECT_EQ(MediaWork::count(), 1);
  bool idle = false;
  MediaWork::whenIdle([&] { idle = true; });
  processEventsUntil([] { return false; }, std::chrono::milliseconds(20));
  EXPECT_FALSE(idle);
  job.finish();
  ASSERT_TRUE(processEventsUntil([&] { return idle; }));
  EXPECT_EQ(MediaWork::count(), 0);
  EXPECT_EQ(job.cancels(), 0);  // it ended by itself
}

TEST(MediaWork, EndingCancelsAndJoinsEveryThreadAlsoOnesStartedMeanwhile) {
  StoppableJob running;
  running.spawn();
  StoppableJob late;
  // Started by a job once the end is under way (as an export starts its pumps): cancelled at once, joined too.
  StoppableJob starter;
  MediaWork::spawn(
      QStringLiteral("Orbeni.test.starter"),
      [&] {
        {
          std::unique_lock guard(starter.state->lock);
          starter.state->changed.wait(guard, [&] { return starter.state->stop; });
        }
        late.spawn();
      },
      [&] { starter.finish(); });
  MediaWork::cancelAndJoin();
  EXPECT_TRUE(running.returned());
  EXPECT_EQ(running.cancels(), 1);
  EXPECT_TRUE(late.returned());
  EXPECT_EQ(late.cancels(), 1);
  EXPECT_EQ(MediaWork::count(), 0);
}

// The user's names of the jobs that can still be given up: a job cancelled or without a name is not among them.
TEST(MediaWork, TheSubjectsAreThoseOfTheJobsThatCanStillBeGivenUp) {
  StoppableJob first, unnamed, second;
  first.spawn(QStringLiteral("Demo.mp4"));
  unnamed.spawn();
  second.spawn(QStringLiteral("Demo.gif"));
  EXPECT_EQ(MediaWork::cancellableSubjects(), (QStringList{"Demo.mp4", "Demo.gif"}));
  first.finish();
  ASSERT_TRUE(processEventsUntil([] { return MediaWork::cancellableSubjects() == QStringList{"Demo.gif"}; }));
  MediaWork::cancelAll();
  EXPECT_TRUE(MediaWork::cancellableSubjects().isEmpty());
  ASSERT_TRUE(processEventsUntil([] { return MediaWork::count() == 0; }));
}

// A render yields to the recorder and the interface, and so do the encoder threads it starts; filing does not.
TEST(MediaWork, BackgroundWorkAndTheThreadsItStartsRunBelowTheCaller) {
  const int caller = ::getpriority(PRIO_PROCESS, id_t(::gettid()));
  std::atomic<int> background = -100, started = -100, normal = -100;
  MediaWork::spawn(QStringLiteral("test.background"), [&] {
    background = ::getpriority(PRIO_PROCESS, id_t(::gettid()));
    std::thread([&] { started = ::getpriority(PRIO_PROCESS, id_t(::gettid())); }).join();
  });
  MediaWork::spawn(QStringLiteral("test.normal"), [&] { normal = ::getpriority(PRIO_PROCESS, id_t(::gettid())); }, {},
                   MediaWork::Priority::normal);
  ASSERT_TRUE(processEventsUntil([] { return MediaWork::count() == 0; }));
  EXPECT_EQ(background, std::min(caller + 10, 19));
  EXPECT_EQ(started, background.load());
  EXPECT_EQ(normal, caller);
}

}  // namespace
}  // namespace pictavo
