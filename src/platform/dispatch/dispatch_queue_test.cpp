#include "platform/dispatch/dispatch_queue.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <future>

namespace pictavo {
namespace {

using namespace std::chrono_literals;

TEST(DispatchQueueTest, RunsWorkInOrderOneAtATime) {
  std::vector<int> order;
  std::atomic<int> running{0};
  bool overlapped = false;
  {
    DispatchQueue queue(QStringLiteral("com.tessarine.quensor.test"));
    for (int i = 0; i < 500; ++i) {
      queue.async([&, i] {
        if (running.fetch_add(1) != 0) overlapped = true;
        order.push_back(i);
        running.fetch_sub(1);
      });
    }
  }  // destruction runs what was submitted
  ASSERT_EQ(order.size(), 500u);
  for (int i = 0; i < 500; ++i) EXPECT_EQ(order[i], i);
  EXPECT_FALSE(overlapped);
}

TEST(DispatchQueueTest, DelayedWorkRunsByItsDueTimeNotItsSubmission) {
  DispatchQueue queue(QStringLiteral("delays"));
  std::vector<int> order;
  std::promise<void> done;
  queue.asyncAfter(60ms, [&] {
    order.push_back(2);
    done.set_value();
  });
  queue.asyncAfter(20ms, [&] { order.push_back(1); });
  queue.async([&] { order.push_back(0); });
  done.get_future().wait();
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
}

TEST(DispatchQueueTest, SyncFromTheQueueItselfRunsAtOnceInsteadOfDeadlocking) {
  DispatchQueue queue(QStringLiteral("reentrant"));
  bool inner = false;
  queue.sync([&] { queue.sync([&] { inner = queue.isCurrent(); }); });
  EXPECT_TRUE(inner);
}

TEST(DispatchQueueTest, DestructionDropsDelayedWorkNotYetDue) {
  std::atomic<bool> ran{false};
  {
    DispatchQueue queue(QStringLiteral("drop"));
    queue.asyncAfter(10s, [&] { ran = true; });
  }
  EXPECT_FALSE(ran);
}

TEST(DispatchQueueTest, ThreadNamesKeepTheDistinctiveEndOfTheLabel) {
  const std::pair<QString, std::string> cases[] = {
      {QStringLiteral("short"), "short"},
      {QStringLiteral("exactly15chars!"), "exactly15chars!"},
      {QStringLiteral("com.tessarine.quensor.capture-work"), "or.capture-work"},
      {QStringLiteral("Orbeni.ScreenRecorder.samples"), "ecorder.samples"},
      // The cut falls inside a two-byte character, which is dropped whole.
      {QStringLiteral("aaaa\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9"),
       "\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9"},
  };
  for (const auto& [label, expected] : cases) {
    EXPECT_EQ(DispatchQueue::threadName(label), expected) << label.toStdString();
  }
}

TEST(MainQueueTest, WorkFromAWorkerRunsOnTheMainThread) {
  ASSERT_TRUE(MainQueue::isMainThread());
  DispatchQueue queue(QStringLiteral("worker"));
  std::atomic<bool> onMain{false};
  std::atomic<bool> done{false};
  queue.async([&] {
    EXPECT_FALSE(MainQueue::isMainThread());
    MainQueue::async([&] {
      onMain = MainQueue::isMainThread();
      done = true;
    });
  });
  QElapsedTimer timer;
  timer.start();
  while (!done && timer.elapsed() < 10'000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  EXPECT_TRUE(done);
  EXPECT_TRUE(onMain);
}

TEST(MainQueueTest, SyncFromAWorkerWaitsForTheMainThread) {
  DispatchQueue queue(QStringLiteral("worker"));
  std::atomic<int> value{0};
  std::atomic<bool> done{false};
  queue.async([&] {
    MainQueue::sync([&] { value = MainQueue::isMainThread() ? 1 : 2; });
    done = value.load() == 1;  // sync returned only after the main thread ran it
  });
  QElapsedTimer timer;
  timer.start();
  while (!done && timer.elapsed() < 10'000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  EXPECT_TRUE(done);
}

}  // namespace
}  // namespace pictavo
