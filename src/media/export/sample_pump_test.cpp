#include "media/export/sample_pump.h"

#include "media/export/bounded_queue.h"
#include "media/export/progress_throttle.h"

#include <gtest/gtest.h>

#include <atomic>

namespace pictavo {
namespace {

// A pump from a counter into a queue that nobody reads beyond its capacity, so that it blocks like a full writer.
struct CountingPump {
  int available = 0;     // samples the output has
  int refuseAt = -1;     // the append that fails
  std::atomic<int> moved{0};
  std::atomic<int> finishedInputs{0};
  BoundedQueue<int> input{2};
  std::shared_ptr<SamplePump> pump;

  void start(std::shared_ptr<VideoExportTask> task, std::shared_ptr<SamplePumpGroup> group) {
    pump = SamplePump::start(
        QStringLiteral("Orbeni.test"), std::move(task), std::move(group),
        SamplePump::ends<int>(
            [this]() -> std::optional<int> { return moved < available ? std::optional<int>(moved) : std::nullopt; },
            {},
            [this](int& sample) {
              if (sample == refuseAt) return false;
              ++moved;
              return input.push(sample);
            },
            [this] { ++finishedInputs; }, [this] { input.abort(); }));
  }
};

// A pump whose output waits for samples that never come, as the audio side waits on a slow decoder.
struct WaitingPump {
  BoundedQueue<int> output{1};
  std::atomic<int> finishedInputs{0};
  std::shared_ptr<SamplePump> pump;

  void start(std::shared_ptr<VideoExportTask> task, std::shared_ptr<SamplePumpGroup> group) {
    pump = SamplePump::start(QStringLiteral("Orbeni.test.wait"), std::move(task), std::move(group),
                             SamplePump::ends<int>([this] { return output.pop(); }, {}, [](int&) { return true; },
                                                   [this] { ++finishedInputs; }, [this] { output.abort(); }));
  }
};

TEST(SamplePump, AnEmptyOutputFinishesTheInputOnce) {
  auto task = std::make_shared<VideoExportTask>();
  auto group = std::make_shared<SamplePumpGroup>();
  CountingPump empty;
  empty.start(task, group);
  group->waitAll();
  EXPECT_EQ(empty.finishedInputs, 1);
  EXPECT_EQ(empty.moved, 0);
  empty.pump->stop();  // a late stop changes nothing
  EXPECT_EQ(empty.finishedInputs, 1);
}

TEST(SamplePump, CancellingStopsEveryPumpOfTheGroupOnce) {
  auto task = std::make_shared<VideoExportTask>();
  auto group = std::make_shared<SamplePumpGroup>();
  task->onCancel([group] { group->finishAll(); });
  CountingPump blocked;  // fills its input, then waits on it
  blocked.available = 100;
  WaitingPump waiting;
  blocked.start(task, group);
  waiting.start(task, group);
  while (blocked.moved < 3) std::this_thread::yield();
  task->cancel();
  group->waitAll();
  EXPECT_EQ(blocked.finishedInputs, 1);
  EXPECT_EQ(waiting.finishedInputs, 1);
  EXPECT_LT(blocked.moved, 100);
}

TEST(SamplePump, ARefusedSampleStopsTheOtherPumpToo) {
  auto task = std::make_shared<VideoExportTask>();
  auto group = std::make_shared<SamplePumpGroup>();
  CountingPump refusing;
  refusing.available = 10;
  refusing.refuseAt = 1;
  WaitingPump waiting;
  waiting.start(task, group);
  refusing.start(task, group);
  group->waitAll();
  EXPECT_EQ(refusing.moved, 1);
  EXPECT_EQ(refusing.finishedInputs, 1);
  EXPECT_EQ(waiting.finishedInputs, 1);
  EXPECT_FALSE(task->isCancelled());
}

TEST(SamplePump, PumpsStartedAfterACancelMoveNothing) {
  auto task = std::make_shared<VideoExportTask>();
  auto group = std::make_shared<SamplePumpGroup>();
  task->cancel();
  task->onCancel([group] { group->finishAll(); });  // runs at once on the empty group
  CountingPump late;
  late.available = 5;
  late.start(task, group);
  group->waitAll();
  EXPECT_EQ(late.moved, 0);
  EXPECT_EQ(late.finishedInputs, 1);
}

TEST(ProgressThrottle, PassesRisingValuesAtMostEveryFiftyMillisecondsAndOneFinalOne) {
  std::vector<double> seen;
  ProgressThrottle throttle([&](double v) { seen.push_back(v); }, [](std::function<void()> work) { work(); });
  for (double v : {0.1, 0.1, 0.05, 0.2, 1.0, 1.0}) throttle.report(v);
  EXPECT_EQ(seen, (std::vector<double>{0.1, 1.0}));
}

TEST(ProgressThrottle, WithoutAHandlerNothingIsPosted) {
  int posted = 0;
  ProgressThrottle throttle({}, [&](std::function<void()>) { ++posted; });
  throttle.report(0.5);
  throttle.report(1.0);
  EXPECT_EQ(posted, 0);
}

}  // namespace
}  // namespace pictavo
