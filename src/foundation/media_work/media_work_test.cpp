#include "foundation/media_work/media_work.h"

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

// A job that runs until it is told to stop, as an export runs until cancelled.
struct StoppableJob {
  std::mutex lock;
  std::condition_variable changed;
  bool stop = false;
  bool returned = false;
  int cancels = 0;

  void spawn() {
    MediaWork::spawn(
        QStringLiteral("Orbeni.test.job"),
        [this] {
          std::unique_lock guard(lock);
          changed.wait(guard, [this] { return stop; });
          returned = true;
        },
        [this] {
          std::lock_guard guard(lock);
          ++cancels;
          stop = true;
          changed.notify_all();
        });
  }
};

TEST(MediaWork, ASpawnedThreadCountsUntilItsWorkReturns) {
  StoppableJob job;
  job.spawn();
  EXPECT_EQ(MediaWork::count(), 1);
  bool idle = false;
  MediaWork::whenIdle([&] { idle = true; });
  processEventsUntil([] { return false; }, std::chrono::milliseconds(20));
  EXPECT_FALSE(idle);
  {
    std::lock_guard guard(job.lock);
    job.stop = true;
    job.changed.notify_all();
  }
  ASSERT_TRUE(processEventsUntil([&] { return idle; }));
  EXPECT_EQ(MediaWork::count(), 0);
  EXPECT_EQ(job.cancels, 0);  // it ended by itself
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
          std::unique_lock guard(starter.lock);
          starter.changed.wait(guard, [&] { return starter.stop; });
        }
        late.spawn();
      },
      [&] {
        std::lock_guard guard(starter.lock);
        starter.stop = true;
        starter.changed.notify_all();
      });
  MediaWork::cancelAndJoin();
  EXPECT_TRUE(running.returned);
  EXPECT_EQ(running.cancels, 1);
  EXPECT_TRUE(late.returned);
  EXPECT_EQ(late.cancels, 1);
  EXPECT_EQ(MediaWork::count(), 0);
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
