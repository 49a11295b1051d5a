#include "recording/interface/pill/recording_countdown_panel.h"

#include "capture/session/keyboard_grab.h"
#include "foundation/widgets/surfaces/hud_panel.h"
#include "platform/testing/event_loop.h"
#include "recording/interface/pill/recording_countdown_view.h"

#include <QCoreApplication>
#include <QKeyEvent>

#include <cmath>

#include <gtest/gtest.h>

namespace pictavo {
namespace {

struct CountdownPanelFixture : ::testing::Test {
  int ungrabs = 0;
  KeyboardGrab keyboard{KeyboardGrab::Backend{[](std::uint32_t) { return true; }, [this] { ++ungrabs; }}};
};

TEST_F(CountdownPanelFixture, SitsCentredOnTheAreaAboveEverythingAndTakesKeys) {
  RecordingCountdownPanel countdown(3, QRect(101, 50, 800, 601), {}, {}, &keyboard);
  HUDPanel* panel = countdown.panel();
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->level(), HUDPanel::screenSaverLevel);
  EXPECT_TRUE(panel->allowsKey());
  EXPECT_EQ(panel->size(), countdown.view()->size());
  // Centre (501, 350.5); the view is 262 high, so y = 350.5 − 131 = 219.5, rounded away from zero.
  EXPECT_EQ(panel->pos(), QPoint(int(std::lround(501 - panel->width() / 2.0)), 220));
  EXPECT_NE(countdown.windowNumber(), 0u) << "known before it shows, to leave it out of the capture";
  countdown.moveBy(QPoint(10, -5));
  EXPECT_EQ(panel->pos(), RecordingCountdownPanel::centredOrigin(panel->size(), QRectF(111, 45, 800, 601)));
}

TEST_F(CountdownPanelFixture, ADismissalGivesTheKeyboardBackBeforeItFades) {
  int cancels = 0;
  RecordingCountdownPanel countdown(3, QRect(0, 0, 800, 600), [&] { ++cancels; }, {}, &keyboard);
  countdown.show();
  EXPECT_TRUE(keyboard.isHeld());
  QPointer<HUDPanel> panel = countdown.panel();
  countdown.dismiss(true);
  EXPECT_FALSE(keyboard.isHeld());
  EXPECT_EQ(ungrabs, 1);
  EXPECT_EQ(countdown.panel(), nullptr);
  EXPECT_TRUE(panel) << "still fading";
  EXPECT_TRUE(processEventsUntil([&] { return panel.isNull(); }, std::chrono::seconds(2)));
  EXPECT_EQ(cancels, 0);
}

TEST_F(CountdownPanelFixture, GoingAwayClosesThePanelAtOnce) {
  QPointer<HUDPanel> panel;
  {
    RecordingCountdownPanel countdown(3, QRect(0, 0, 800, 600), {}, {}, &keyboard);
    countdown.show();
    panel = countdown.panel();
  }
  EXPECT_FALSE(keyboard.isHeld());
  ASSERT_TRUE(panel);
  EXPECT_FALSE(panel->isVisible());
}

}  // namespace
}  // namespace pictavo
