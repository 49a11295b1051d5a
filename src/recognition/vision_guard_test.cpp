#include "recognition/vision_guard.h"

#include "platform/dispatch/usable_cores.h"
#include "platform/log/log.h"
#include "recognition/recognition_cancellation.h"
#include "recognition/testing/scripted_vision_engine.h"

#include <thread>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace pictavo {
namespace {

using pictavo::testing::ScriptedVisionEngine;

VisionRequests textRequest() {
  VisionRequests requests;
  requests.text = true;
  return requests;
}

QStringList guardLog;
void keepGuardLine(const QString& line) { guardLog << line; }

// A stall marks the whole process; each test starts unstalled and leaves the guard so for the next one.
struct FreshGuard {
  FreshGuard() { VisionGuard::resetForTesting(); }
  ~FreshGuard() { VisionGuard::resetForTesting(); }
  FreshGuard(const FreshGuard&) = delete;
  FreshGuard& operator=(const FreshGuard&) = delete;
  // A scripted engine that waits to be cancelled would hold a later test's real recognition.
  pictavo::testing::KeptVisionEngine engine;
};

TEST(VisionGuard, Limits) {
  const FreshGuard fresh;
  const struct {
    std::int64_t w, h;
    std::optional<double> explicitTimeout;
    std::int64_t finished;
    double seconds;
  } rows[] = {
      {1920, 1080, std::nullopt, 0, 180}, {1920, 1080, std::nullopt, 1, 20}, {6000, 4000, std::nullopt, 1, 80},
      {6000, 6000, std::nullopt, 1, 120}, {2999, 2000, std::nullopt, 1, 20}, {1920, 1080, 300.0, 0, 300},
      {9000, 9000, std::nullopt, 0, 180},
  };
  for (const auto& row : rows)
    EXPECT_DOUBLE_EQ(VisionGuard::limit(row.w, row.h, row.explicitTimeout, row.finished), row.seconds)
        << row.w << "x" << row.h;
}

TEST(VisionGuard, CancellationBeforeAndDuringABatch) {
  const FreshGuard fresh;
  std::atomic<int> runs = 0;
  ScriptedVisionEngine::install([&](const QImage&, const VisionRequests&, VisionMonitor& monitor)
                                    -> std::expected<VisionResults, QString> {
    ++runs;
    ScriptedVisionEngine::blockUntilCancelled(monitor);
    return VisionResults{{{QStringLiteral("late"), QRectF(), {}}}, {}};
  });
  const QImage image(10, 10, QImage::Format_RGB32);
  RecognitionCancellation before;
  before.cancel();
  EXPECT_EQ(VisionGuard::perform(textRequest(), image, before).error(), RecognitionError::cancelled());
  RecognitionCancellation byCondition([] { return true; });
  EXPECT_EQ(VisionGuard::perform(textRequest(), image, byCondition).error(), RecognitionError::cancelled());
  EXPECT_EQ(runs, 0);

  RecognitionCancellation during;
  std::thread canceller([&] {
    while (runs == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    during.cancel();
  });
  // The batch ends with results, yet the cancelled token makes it a cancellation.
  EXPECT_EQ(VisionGuard::perform(textRequest(), image, during).error(), RecognitionError::cancelled());
  canceller.join();
}

TEST(VisionGuard, AStallIsLoggedOnceAndRefusesLaterWork) {
  const FreshGuard fresh;
  Log::setTestSink(keepGuardLine);
  std::atomic<int> runs = 0;
  ScriptedVisionEngine::install([&](const QImage&, const VisionRequests&, VisionMonitor& monitor)
                                    -> std::expected<VisionResults, QString> {
    ++runs;
    ScriptedVisionEngine::blockUntilCancelled(monitor, false);
    return VisionResults{};
  });
  bool progressed = false;
  VisionGuard::setProgressHandler([&] { progressed = true; });
  const QImage image(30, 20, QImage::Format_RGB32);
  EXPECT_TRUE(VisionGuard::run(textRequest(), image, 0.2).stalled);
  EXPECT_TRUE(VisionGuard::run(textRequest(), image, 0.2).stalled);
  EXPECT_FALSE(progressed);
  EXPECT_TRUE(VisionGuard::hasStalled());
  EXPECT_EQ(guardLog.filter(QStringLiteral("stalled on a 30 × 20 image; text can't be read until Pictavo quits")).size(), 1);
  EXPECT_EQ(VisionGuard::perform(textRequest(), image).error(), RecognitionError::stalled());
  EXPECT_EQ(runs, 2);
  VisionGuard::setProgressHandler({});
  Log::setTestSink(nullptr);
}

TEST(VisionGuard, AStalledBatchKeepsItsCallableWhileTheEngineTicksOn) {
  const FreshGuard fresh;
  // Silent past its limit, then ticking in a loop long after the guard gave it up.
  std::atomic<bool> givenUp = false, finished = false;
  ScriptedVisionEngine::install([&](const QImage&, const VisionRequests&, VisionMonitor& monitor)
                                    -> std::expected<VisionResults, QString> {
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(2500);
    while (!givenUp || std::chrono::steady_clock::now() < until) monitor.tick();
    finished = true;
    return VisionResults{};
  });
  auto reports = std::make_shared<std::atomic<int>>(0);
  VisionGuard::setProgressHandler([reports] { ++*reports; });
  auto monitor = std::make_shared<VisionMonitor>();
  EXPECT_TRUE(VisionGuard::run(textRequest(), QImage(10, 10, QImage::Format_RGB32), 0.2, monitor).stalled);
  givenUp = true;
  EXPECT_TRUE(bool(monitor->onTick));
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!finished && std::chrono::steady_clock::now() < until) std::this_thread::yield();
  ASSERT_TRUE(finished);
  // The abandoned batch's ticks report nothing.
  EXPECT_EQ(*reports, 0);
  VisionGuard::setProgressHandler({});
}

TEST(VisionGuard, EngineProgressRenewsTheLimit) {
  const FreshGuard fresh;
  // Works for 0.6 s against a limit of 0.3 s, ticking every 50 ms: never a stall.
  ScriptedVisionEngine::install([](const QImage&, const VisionRequests&, VisionMonitor& monitor)
                                    -> std::expected<VisionResults, QString> {
    for (int i = 0; i < 12; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      monitor.tick();
    }
    return VisionResults{{{QStringLiteral("done"), QRectF(), {}}}, {}};
  });
  const auto outcome = VisionGuard::run(textRequest(), QImage(10, 10, QImage::Format_RGB32), 0.3);
  EXPECT_FALSE(outcome.stalled);
  ASSERT_EQ(outcome.results.lines.size(), 1u);
  EXPECT_EQ(VisionGuard::finishedCount(), 1);
}

// Jobs run side by side on as many engines as the machine has cores less one, never more, also once an earlier
// batch left a worker idle; results come back in the order of the jobs.
TEST(VisionGuard, BatchesRunSideBySideUpToTheBoundInOrder) {
  const FreshGuard fresh;
  ScriptedVisionEngine::install([](const QImage&, const VisionRequests&, VisionMonitor&)
                                    -> std::expected<VisionResults, QString> { return VisionResults{}; });
  ASSERT_FALSE(VisionGuard::run(textRequest(), QImage(10, 10, QImage::Format_RGB32)).stalled);
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (VisionGuard::idleWorkersForTesting() == 0 && std::chrono::steady_clock::now() < until)
    std::this_thread::yield();
  ASSERT_EQ(VisionGuard::idleWorkersForTesting(), 1);
  const int bound = std::max(1, usableCores() - 1);
  const int jobs = bound + 2;
  std::mutex lock;
  std::condition_variable changed;
  int running = 0, most = 0;
  ScriptedVisionEngine::install([&](const QImage& image, const VisionRequests&, VisionMonitor&)
                                    -> std::expected<VisionResults, QString> {
    std::unique_lock guard(lock);
    most = std::max(most, ++running);
    changed.notify_all();
    // Held until the bound is reached (a pool that ran one at a time would end the wait with its limit).
    changed.wait_for(guard, std::chrono::seconds(60), [&] { return most >= bound; });
    --running;
    return VisionResults{{{QString::number(image.width()), QRectF(), {}}}, {}};
  });
  std::vector<VisionGuard::Job> list;
  for (int i = 1; i <= jobs; ++i) list.push_back({textRequest(), QImage(i, 10, QImage::Format_RGB32), std::nullopt});
  RecognitionCancellation token;
  const auto results = VisionGuard::performAll(list, token);
  ASSERT_TRUE(results);
  ASSERT_EQ(results->size(), std::size_t(jobs));
  for (int i = 0; i < jobs; ++i) EXPECT_EQ((*results)[std::size_t(i)].lines.at(0).text, QString::number(i + 1));
  EXPECT_EQ(most, bound);
}

// The first failure is the answer at once: the batches still running are cancelled, not waited for to the end.
TEST(VisionGuard, AFailedBatchEndsTheOthers) {
  const FreshGuard fresh;
  ScriptedVisionEngine::install([](const QImage& image, const VisionRequests&, VisionMonitor& monitor)
                                    -> std::expected<VisionResults, QString> {
    if (image.width() == 1) return std::unexpected(QStringLiteral("unreadable"));
    ScriptedVisionEngine::blockUntilCancelled(monitor);
    return VisionResults{};
  });
  RecognitionCancellation token;
  const auto results = VisionGuard::performAll({{textRequest(), QImage(1, 10, QImage::Format_RGB32), std::nullopt},
                                                {textRequest(), QImage(2, 10, QImage::Format_RGB32), std::nullopt}},
                                               token);
  ASSERT_FALSE(results);
  EXPECT_EQ(results.error(), RecognitionError::failed(QStringLiteral("unreadable")));
  EXPECT_FALSE(VisionGuard::hasStalled());
}

TEST(RecognitionError, Sentences) {
  EXPECT_EQ(RecognitionError::failed(QStringLiteral("boom")).message(), std::nullopt);
  EXPECT_EQ(RecognitionError::failed(QStringLiteral("boom")).errorDescription(), QStringLiteral("boom"));
  EXPECT_EQ(RecognitionError::stalled().message(),
            QStringLiteral("Text recognition stopped responding. Quit and reopen Pictavo to read text again."));
  EXPECT_EQ(RecognitionError::notResponding().errorDescription(),
            QStringLiteral("Text recognition stopped responding. Try again."));
}

}  // namespace
}  // namespace pictavo
