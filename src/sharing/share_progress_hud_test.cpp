#include "sharing/share_progress_hud.h"

#include "foundation/widgets/surfaces/hud_panel.h"
#include "sharing/share_upload_badge.h"

#include <gtest/gtest.h>

namespace pictavo {
namespace {

struct HUDFixture : ::testing::Test {
  ManualMainTimers timers;
  QDateTime clock = QDateTime::fromString("2026-12-17T12:00:00Z", Qt::ISODate);
  ShareProgressHUD hud;

  void SetUp() override {
    MainTimers::setShared(&timers);
    hud.now = [this] { return clock; };
  }
  void TearDown() override { MainTimers::setShared(nullptr); }
  void pass(int milliseconds) {
    clock = clock.addMSecs(milliseconds);
    timers.advance(std::chrono::milliseconds(milliseconds));
  }
  bool shown() const { return hud.panel() && hud.panel()->isVisible(); }
};

TEST_F(HUDFixture, AQuickShareNeverShowsThePanelAndALaterJobShowsAtOnce) {
  const auto first = hud.begin({});
  pass(300);
  hud.end(first);
  pass(500);
  EXPECT_FALSE(shown());

  const auto a = hud.begin({});
  pass(399);
  EXPECT_FALSE(shown());
  pass(1);
  EXPECT_TRUE(shown());
  EXPECT_GE(hud.panel()->width(), ShareProgressHUD::minimumWidth);
  EXPECT_LE(hud.panel()->width(), ShareProgressHUD::maximumWidth);
  hud.begin({});
  EXPECT_TRUE(shown());
  hud.end(a);
}

TEST_F(HUDFixture, StatusPercentAndBarFollowTheJobs) {
  struct Step {
    std::function<void()> act;
    const char* status;
    const char* percent;
  };
  const auto a = hud.begin({});
  const auto b = hud.begin({});
  pass(500);
  const std::vector<Step> steps = {
      {[] {}, "Preparing to share…", ""},
      {[&] { hud.progress(a, 0.5); }, "Uploading 2 items…", "25%"},
      {[&] { hud.linkCopied(a); }, "Uploading 2 items…", "25%"},
      {[&] { hud.linkCopied(b); }, "Links copied, uploading 2 items…", "25%"},
      {[&] { hud.stalled(b, ShareUpload::Stall::notAnswering); }, "Pictavo Cloud isn't answering…", "25%"},
      {[&] { hud.stalled(b, ShareUpload::Stall::retrying); }, "Trying again…", "25%"},
      {[&] { hud.stalled(a, ShareUpload::Stall::offline); }, "Waiting for the network…", "25%"},
      {[&] { hud.progress(a, 0.58); hud.progress(b, 0); }, "Links copied, uploading 2 items…", "28%"},  // 100 × 0.29 is just under 29
      {[&] { hud.end(b); hud.progress(a, 0.29); }, "Link copied, uploading…", "28%"},
  };
  for (std::size_t i = 0; i < steps.size(); ++i) {
    steps[i].act();
    EXPECT_EQ(hud.statusText(), QString::fromUtf8(steps[i].status)) << i;
    EXPECT_EQ(hud.percentText(), QString::fromUtf8(steps[i].percent)) << i;
  }
  EXPECT_DOUBLE_EQ(hud.barFraction(), 0.29);
  EXPECT_TRUE(hud.remainingText().isEmpty());
}

// Bytes on their way whose arrival nothing tells yet: the panel says it uploads, with a sweep and no figure,
// until an acknowledged fraction comes.
TEST_F(HUDFixture, AnUploadOfUnknownAmountSweepsWithoutAPercentage) {
  const auto a = hud.begin({});
  const auto b = hud.begin({});
  pass(500);
  hud.progress(a, 0.5);
  hud.progress(b, std::nullopt);
  ASSERT_TRUE(shown());
  EXPECT_EQ(hud.statusText(), "Uploading 2 items…");
  EXPECT_EQ(hud.percentText(), "");
  EXPECT_TRUE(hud.barIndeterminate());
  EXPECT_FALSE(hud.timeLeftText());
  hud.progress(b, 0.3);
  EXPECT_EQ(hud.percentText(), "40%");
  EXPECT_FALSE(hud.barIndeterminate());
  hud.end(a);
  hud.progress(b, std::nullopt);
  EXPECT_EQ(hud.statusText(), "Uploading…");
  EXPECT_TRUE(hud.barIndeterminate());
}

TEST_F(HUDFixture, TimeLeftIsRoundedToFiveSecondsThenMinutes) {
  // A job sampled at 0.1, then at `fraction` ten seconds later: (1 - f) * 10 / (f - 0.1) seconds left.
  const auto fractionFor = [](double estimate) { return (10 + 0.1 * estimate) / (10 + estimate); };
  const std::vector<std::pair<double, const char*>> cases = {
      {4.9, nullptr}, {5, "About 5 s left"}, {57.4, "About 55 s left"}, {58, "About 1 min left"},
      {90, "About 2 min left"}};
  for (const auto& [estimate, text] : cases) {
    const auto job = hud.begin({});
    hud.progress(job, 0.1);
    pass(10'000);
    hud.progress(job, fractionFor(estimate));
    const auto left = hud.timeLeftText();
    if (text) {
      EXPECT_EQ(left, QString::fromUtf8(text)) << estimate;
    } else {
      EXPECT_FALSE(left) << estimate;
    }
    hud.end(job);
  }
  const auto slow = hud.begin({});
  hud.progress(slow, 0.1);
  pass(2000);
  hud.progress(slow, 0.5);
  EXPECT_FALSE(hud.timeLeftText());  // under three seconds of samples
}

TEST_F(HUDFixture, CancelAllHidesThePanelBeforeAnyJobIsCancelled) {
  std::vector<bool> shownWhenCancelled;
  const auto job = hud.begin([&] { shownWhenCancelled.push_back(shown()); });
  hud.begin([&] { shownWhenCancelled.push_back(shown()); });
  pass(500);
  ASSERT_TRUE(shown());
  hud.cancelAll();
  EXPECT_EQ(shownWhenCancelled, (std::vector<bool>{false, false}));
  hud.progress(job, 0.5);
  EXPECT_FALSE(shown());
}

TEST(ShareUploadBadgeTest, TheBadgeHidesWithoutARunningUploadAndCentresOnItsPlace) {
  ShareUploadBadge badge(QUuid::createUuid());
  EXPECT_TRUE(badge.isHidden());
  badge.setCaptureID(std::nullopt);
  EXPECT_TRUE(badge.isHidden());
  EXPECT_EQ(ShareUploadBadge::frame(100.5, 50), QRect(49, 50, 104, 22));
}

}  // namespace
}  // namespace pictavo
