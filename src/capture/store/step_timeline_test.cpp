#include "capture/store/step_timeline.h"

#include "platform/log/log.h"

#include <gtest/gtest.h>

namespace pictavo {
namespace {

double fakeNow = 1000;
double fakeClock() { return fakeNow; }
QStringList logged;
void collect(const QString& line) { logged.push_back(line); }

class StepTimelineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fakeNow = 1000;
    logged.clear();
    StepTimeline::setClockForTesting(fakeClock);
    Log::setTestSink(collect);
  }
  void TearDown() override {
    StepTimeline::setClockForTesting(nullptr);
    Log::setTestSink(nullptr);
  }
  static QStringList linesWith(const QString& part) { return logged.filter(part); }
};

TEST_F(StepTimelineTest, TheShortcutLineListsEachStepOnce) {
  CaptureLatency::begin(fakeNow - 0.0002);
  fakeNow += 0.0414;
  CaptureLatency::mark("panel.new");
  CaptureLatency::mark("panel.new");  // recorded once, one signpost
  fakeNow += 0.0788;
  CaptureLatency::overlayUsable();
  EXPECT_EQ(linesWith(QStringLiteral("Shortcut to overlay")),
            QStringList{QStringLiteral("[com.tessarine.quensor:Capture] Shortcut to overlay (ms): key 0, panel.new 42, usable 120")});
  EXPECT_EQ(linesWith(QStringLiteral("event panel.new")).size(), 1);
}

TEST_F(StepTimelineTest, LateStepsAndCancellationSuppressTheLine) {
  CaptureLatency::begin();
  fakeNow += 5;
  CaptureLatency::overlayUsable();
  CaptureLatency::begin();
  CaptureLatency::cancel();
  CaptureLatency::overlayUsable();
  EXPECT_TRUE(linesWith(QStringLiteral("Shortcut to overlay")).isEmpty());

  StepTimeline fresh(5);
  EXPECT_FALSE(fresh.mark("handler"));  // no run yet
}

TEST_F(StepTimelineTest, StartTimes) {
  const struct {
    std::optional<double> start;
    double firstMs;
  } rows[] = {{fakeNow + 3, 0}, {-1, 0}, {0, 0}, {std::nullopt, 0}, {fakeNow - 0.25, 250}};
  for (const auto& row : rows) {
    StepTimeline timeline(5);
    timeline.begin(row.start, "key");
    EXPECT_DOUBLE_EQ(timeline.steps().at(0).ms, row.firstMs);
  }
  DeliveryLatency::begin("window", fakeNow - 1.5);
  EXPECT_DOUBLE_EQ(DeliveryLatency::timeline().steps().at(0).ms, 0);
  DeliveryLatency::begin("window", fakeNow - 0.2);
  EXPECT_NEAR(DeliveryLatency::timeline().steps().at(0).ms, 200, 1e-6);
  DeliveryLatency::quickPanelShown();
  EXPECT_FALSE(DeliveryLatency::timeline().isOpen());
  EXPECT_EQ(DeliveryLatency::timeline().steps().back().name, "quick");
}

}  // namespace
}  // namespace pictavo
