#include "recording/interface/live/recording_live_controls.h"

#include "foundation/widgets/surfaces/hud_panel.h"
#include "platform/testing/event_loop.h"
#include "recording/interface/chrome/keystroke_formatter.h"
#include "recording/interface/chrome/recording_click_rings.h"
#include "recording/interface/chrome/recording_frame_window.h"
#include "recording/interface/chrome/recording_keystroke_hud.h"
#include "recording/interface/chrome/recording_chrome_window.h"
#include "recording/interface/pill/recording_control_pill.h"
#include "recording/interface/pill/recording_pill_button.h"
#include "recording/interface/recording_access.h"

#include <QGuiApplication>
#include <QScreen>

#include <gtest/gtest.h>

namespace pictavo {
namespace {

using Answer = SecureInputMonitor::Answer;

RecordingOptions liveGIFOptions() {
  RecordingOptions options;
  options.format = RecordingFormat::gif;
  options.showsClicks = true;
  options.showsKeystrokes = true;
  options.keystrokeScope = KeystrokeScope::all;
  return options;
}

// The live controls of a GIF recording of (100, 100, 800, 600), recording, with the coordinator's answers
// recorded.
struct LiveFixture {
  RecordingLiveControls live;
  RecordingTarget target{.displayID = 1, .rect = QRectF(100, 100, 800, 600)};
  std::vector<RecordingChrome::KeyPress> asked;
  std::vector<std::optional<bool>> secureSeen;
  bool coordinatorShows = true;
  std::vector<QString> pressed;

  explicit LiveFixture(RecordingOptions options = liveGIFOptions()) {
    RecordingChrome::Controls controls;
    controls.keyPressed = [this](const RecordingChrome::KeyPress& key) {
      asked.push_back(key);
      secureSeen.push_back(RecordingLiveControls::isSecureInput());
      return coordinatorShows;
    };
    for (auto [member, name] : {std::pair{&RecordingChrome::Controls::pause, "pause"},
                                {&RecordingChrome::Controls::stop, "stop"},
                                {&RecordingChrome::Controls::marker, "marker"}}) {
      controls.*member = [this, name] { pressed.push_back(QString::fromLatin1(name)); };
    }
    live.showFrame(target.rect);
    live.buildControls(target, options, std::move(controls));
    live.stateChanged(RecordingState{RecordingState::Kind::recording});
    live.showControls(target, options);
  }
};

TEST(RecordingLiveControlsTest, KeysReachTheCoordinatorUnlessPasswordTextHasTheFocus) {
  struct Row {
    Answer privacy;
    bool asked;
    std::optional<bool> secure;
  } rows[] = {
      {Answer::notSecure, true, false},
      {Answer::unknown, true, std::nullopt},  // the coordinator then keeps plain text back
      {Answer::secure, false, true},
  };
  for (const Row& row : rows) {
    LiveFixture f;
    f.live.keyPressed(KeystrokePress{0, 0, "a"}, row.privacy);
    ASSERT_EQ(f.asked.size(), row.asked ? 1u : 0u);
    if (!row.asked) continue;
    EXPECT_EQ(f.secureSeen.front(), row.secure);
    EXPECT_EQ(f.asked.front().text, "A");
    EXPECT_TRUE(f.asked.front().plain);
    EXPECT_EQ(f.asked.front().combo, (KeyCombo{0, 0}));
  }
  EXPECT_EQ(RecordingLiveControls::isSecureInput(), std::nullopt);  // outside a key
}

TEST(RecordingLiveControlsTest, TheCardShowsOnlyWhatTheCoordinatorLetsThrough) {
  LiveFixture f;
  f.live.keyPressed(KeystrokePress{4, 0, "h"}, Answer::notSecure);
  f.live.keyPressed(KeystrokePress{34, 0, "i"}, Answer::notSecure);
  EXPECT_EQ(f.live.keystrokeHUD()->text(), "HI");
  f.live.keyPressed(KeystrokePress{1, KeyCombo::command, "s"}, Answer::notSecure);
  EXPECT_EQ(f.live.keystrokeHUD()->text(), "Ctrl+S");
  EXPECT_FALSE(f.asked.back().plain);
  f.coordinatorShows = false;
  f.live.keyPressed(KeystrokePress{7, 0, "x"}, Answer::notSecure);
  EXPECT_EQ(f.live.keystrokeHUD()->text(), "Ctrl+S");
}

TEST(RecordingLiveControlsTest, RingsOnlyNearTheAreaAndOnlyWhileRecording) {
  LiveFixture f;
  ManualMainTimers timers;
  MainTimers::setShared(&timers);
  f.live.mousePressed(QPointF(100 - 20, 300), 1);  // 20 points left of the area
  EXPECT_EQ(f.live.clickRings()->busyCount(), 1u);
  f.live.mousePressed(QPointF(100 - 40, 300), 3);
  f.live.mousePressed(QPointF(300, 300), 2);  // the middle button
  EXPECT_EQ(f.live.clickRings()->busyCount(), 1u);
  f.live.stateChanged(RecordingState{RecordingState::Kind::paused});
  f.live.mousePressed(QPointF(300, 300), 1);
  EXPECT_EQ(f.live.clickRings()->busyCount(), 1u);
  f.live.tearDown(false);
  MainTimers::setShared(nullptr);
}

TEST(RecordingLiveControlsTest, WhereClicksCannotBeSeenNoRingsAreMadeAndTheUserIsTold) {
  int explained = 0;
  RecordingAccess::canSeeClicks() = [] { return false; };
  RecordingAccess::explainInputAccess() = [&] { ++explained; };
  {
    LiveFixture f;
    EXPECT_EQ(f.live.clickRings(), nullptr);
    EXPECT_EQ(explained, 1);
  }
  RecordingAccess::canSeeClicks() = [] { return true; };
  RecordingAccess::explainInputAccess() = nullptr;
  LiveFixture f;
  EXPECT_NE(f.live.clickRings(), nullptr);
}

TEST(RecordingLiveControlsTest, RingWindowsArePooledAcrossABurst) {
  ManualMainTimers timers;
  MainTimers::setShared(&timers);
  {
    RecordingClickRings rings(RecordingClickRings::colorFor("#00FF00"));
    rings.show(QPointF(10, 10));
    timers.advance(std::chrono::milliseconds(100));
    rings.show(QPointF(20, 20));
    EXPECT_EQ(rings.pool().size(), 2u);
    timers.advance(std::chrono::milliseconds(500));  // 0.6 s after the first
    rings.show(QPointF(30, 30));
    EXPECT_EQ(rings.pool().size(), 2u);
    EXPECT_EQ(rings.pool().front()->frame(), QRectF(30 - 32, 30 - 32, 64, 64));
  }
  EXPECT_EQ(timers.pendingCount(), 0u);
  MainTimers::setShared(nullptr);
}

TEST(RecordingLiveControlsTest, ClickColourFallsBackToThePalette) {
  EXPECT_EQ(RecordingClickRings::colorFor(" #12abEF "), QColor(0x12, 0xab, 0xef));
  const QColor fallback = RecordingClickRings::colorFor("#12abE");
  EXPECT_EQ(RecordingClickRings::colorFor("red"), fallback);
  EXPECT_NE(fallback, QColor(0x12, 0xab, 0xe0));
}

TEST(RecordingLiveControlsTest, PillGoesBelowTheAreaOrInsideItAtTheBottomOfTheScreen) {
  const QRectF card(0, 40, 400, 44), content(0, 0, 400, 84), visible(0, 0, 1920, 1050);
  struct Row {
    QRectF area;
    QPointF origin;
  } rows[] = {
      // Card's top 12 points below the area, centred on it.
      {QRectF(200, 500, 800, 400), QPointF(400, 500 - 12 - 84)},
      // At the bottom of the screen the content's bottom rises to 16 points above the area's bottom.
      {QRectF(200, 0, 800, 400), QPointF(400, 16)},
      // Against the left edge the content keeps 8 points from it.
      {QRectF(-300, 500, 400, 400), QPointF(8, 500 - 12 - 84)},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(RecordingLiveControls::positionPill(row.area, card, content, visible), row.origin) << row.area.x();
  }
  // An area 4 points above the screen's bottom: the visible frame's 8 points win over the area's 16.
  EXPECT_EQ(RecordingLiveControls::positionPill(QRectF(200, -10, 800, 400), card, content, visible).y(), 8);
}

// Over a whole screen the pill sits inside its bottom; the card with the buttons stays put as the hint goes,
// so a click aimed at Pause still lands on it.
TEST(RecordingLiveControlsTest, ThePillsButtonsStayWhereTheyAreWhenTheNoteGoes) {
  LiveFixture f;
  QScreen* screen = QGuiApplication::primaryScreen();
  ASSERT_NE(screen, nullptr);
  f.target.rect = RecordingChromeWindow::modelRect(screen->geometry());
  f.live.tearDown(false);
  RecordingChrome::Controls controls;
  f.live.buildControls(f.target, liveGIFOptions(), std::move(controls));
  f.live.showControls(f.target, liveGIFOptions());
  RecordingControlPill* pill = f.live.pill();
  ASSERT_TRUE(pill->showsNote());
  const auto card = [&] { return pill->cardFrame().translated(f.live.pillPanel()->geometry().topLeft()); };
  const QRect withNote = card();
  pill->setShowsNote(false);
  ASSERT_TRUE(processEventsUntil([&] { return pill->contentFrame() == pill->cardFrame(); }));
  EXPECT_EQ(card(), withNote);
  EXPECT_TRUE(screen->availableGeometry().contains(f.live.pillPanel()->geometry()));
}

TEST(RecordingLiveControlsTest, PillButtonsReachTheCoordinatorAndOurWindowsAreLeftOut) {
  RecordingOptions options = liveGIFOptions();
  LiveFixture f(options);
  f.live.pill()->pauseButton()->click();
  f.live.pill()->stopButton()->click();
  f.live.pill()->markerButton()->click();
  EXPECT_EQ(f.pressed, (std::vector<QString>{"pause", "stop", "marker"}));
  const auto left = f.live.excludedWindows();
  ASSERT_EQ(left.size(), 2u);
  EXPECT_EQ(left[0], f.live.frameWindow()->windowNumber());
  EXPECT_EQ(left[1], std::uint32_t(f.live.pillPanel()->internalWinId()));
  f.live.tearDown(false);
  EXPECT_TRUE(f.live.excludedWindows().empty());
  EXPECT_EQ(f.live.pill(), nullptr);
}

}  // namespace
}  // namespace pictavo
