#include "recording/interface/pill/recording_session_chrome.h"

#include "foundation/widgets/surfaces/hud_panel.h"
#include "foundation/widgets/timing/main_timers.h"
#include "recording/interface/chrome/recording_chrome_window.h"
#include "recording/interface/pill/recording_countdown_panel.h"
#include "recording/interface/pill/recording_countdown_view.h"
#include "recording/interface/pill/recording_finishing_card.h"
#include "recording/interface/pill/recording_finishing_view.h"

#include <QPointer>

#include <gtest/gtest.h>

namespace pictavo {
namespace {

struct SessionChromeFixture : ::testing::Test {
  ManualMainTimers timers;
  void SetUp() override { MainTimers::setShared(&timers); }
  void TearDown() override { MainTimers::setShared(nullptr); }
};

TEST_F(SessionChromeFixture, TheCountdownShowsOnTheAreaCountsAndGoes) {
  RecordingSessionChrome chrome;
  const QRectF area(100, 100, 400, 300);  // model points, y up
  int cancels = 0;
  chrome.showCountdown(area, 3, [&] { ++cancels; }, {});
  ASSERT_NE(chrome.countdown(), nullptr);
  HUDPanel* panel = chrome.countdown()->panel();
  EXPECT_TRUE(panel->isVisible());
  EXPECT_NE(chrome.countdownWindow(), 0u);
  const QPointF centre = QRectF(RecordingChromeWindow::qtRect(area)).center();
  EXPECT_NEAR(QRectF(panel->geometry()).center().x(), centre.x(), 1);
  EXPECT_NEAR(QRectF(panel->geometry()).center().y(), centre.y(), 1);

  chrome.setCountdown(2);
  EXPECT_EQ(chrome.countdown()->view()->numberText(), QStringLiteral("2"));
  const QPoint before = panel->pos();
  chrome.areaMoved(area.translated(30, 20), QPointF(30, 20));
  EXPECT_EQ(panel->pos(), before + QPoint(30, -20)) << "up in the model is up on screen";

  QPointer<HUDPanel> gone = panel;
  chrome.hideCountdown(false);
  EXPECT_EQ(chrome.countdown(), nullptr);
  EXPECT_EQ(chrome.countdownWindow(), 0u);
  EXPECT_FALSE(gone && gone->isVisible());
  EXPECT_EQ(cancels, 0);
}

TEST_F(SessionChromeFixture, TheFinishingCardShowsAtOnceWhereThePillWasAndFollowsProgress) {
  RecordingSessionChrome chrome;
  const QRectF pillCard(500, 80, 300, 52);
  chrome.showFinishingCard(pillCard, QRectF(0, 0, 800, 600), std::nullopt);
  HUDPanel* panel = chrome.finishingCard().panel();
  ASSERT_NE(panel, nullptr);
  EXPECT_TRUE(panel->isVisible());
  RecordingFinishingView* view = chrome.finishingCard().view();
  const QPointF centre = QRectF(view->cardFrame().translated(panel->pos())).center();
  const QPointF expected = QRectF(RecordingChromeWindow::qtRect(pillCard)).center();
  EXPECT_NEAR(centre.x(), expected.x(), 1);
  EXPECT_NEAR(centre.y(), expected.y(), 1);
  EXPECT_EQ(view->labelText(), QStringLiteral("Saving recording…"));
  chrome.setFinishingProgress(0.5);
  EXPECT_EQ(view->labelText(), QStringLiteral("Making GIF…"));
  chrome.hideFinishingCard();
  EXPECT_EQ(chrome.finishingCard().panel(), nullptr);
}

}  // namespace
}  // namespace pictavo
