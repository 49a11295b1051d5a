#include "recording/interface/pill/recording_control_pill.h"

#include "capture/overlay/style/recording_bar_style.h"
#include "foundation/theme/theme.h"
#include "platform/testing/event_loop.h"
#include "recording/interface/pill/recording_dot_view.h"
#include "foundation/widgets/accessibility/accessible_role.h"
#include "recording/interface/pill/recording_hud_card.h"
#include "recording/interface/pill/recording_meter_view.h"
#include "recording/interface/pill/recording_pill_button.h"
#include "recording/interface/pill/recording_progress_view.h"

#include <QLabel>
#include <QMouseEvent>

#include <gtest/gtest.h>

namespace pictavo {
namespace {

using Phase = RecordingControlPill::Phase;
namespace S = RecordingBarStyle;
constexpr Appearance dark{.dark = true};

RecordingOptions movie(bool microphone = true) {
  RecordingOptions options;
  options.framesPerSecond = 60;
  if (microphone) options.microphoneID = QStringLiteral("alsa_input.usb-mic");
  return options;
}

RecordingOptions gif() {
  RecordingOptions options;
  options.format = RecordingFormat::gif;
  return options;
}

QColor labelColor(const QLabel* label) { return label->palette().color(QPalette::WindowText); }

struct PillFixture : ::testing::Test {
  ManualMainTimers timers;
  void SetUp() override { MainTimers::setShared(&timers); }
  void TearDown() override { MainTimers::setShared(nullptr); }
};

// Stop and Discard end the recording, whose controls go with the panel holding the pill while the click
// is still being handled.
TEST_F(PillFixture, AButtonWhoseClickClosesThePillFinishesItsClick) {
  auto* panel = new QWidget;
  auto* pill = new RecordingControlPill(movie(), std::nullopt, panel);
  panel->show();
  int stops = 0;
  pill->onStop = [&stops, &panel] {
    ++stops;
    delete panel;
    panel = nullptr;
  };
  RecordingPillButton* stop = pill->stopButton();
  const QPointF at = QRectF(stop->rect()).center();
  QMouseEvent press(QEvent::MouseButtonPress, at, stop->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(stop, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, at, stop->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QCoreApplication::sendEvent(stop, &release);
  EXPECT_EQ(stops, 1);
  EXPECT_EQ(panel, nullptr);
}

TEST_F(PillFixture, TimerTexts) {
  struct Row {
    RecordingOptions options;
    double elapsed;
    const char* text;
  } rows[] = {
      {movie(), 0, "00:00"},       {movie(), 65.9, "01:05"},         {movie(), 3723, "1:02:03"},
      {gif(), 12.4, "00:12 / 00:30"}, {gif(), 45, "00:30 / 00:30"},
  };
  for (const Row& row : rows) {
    RecordingControlPill pill(row.options, std::nullopt);
    pill.update(Phase::recording, row.elapsed, 0);
    EXPECT_EQ(pill.timeLabel()->text(), QString::fromUtf8(row.text)) << row.elapsed;
    EXPECT_EQ(pill.accessibilityValue(), QString::fromUtf8(row.text));
  }
}

TEST_F(PillFixture, StartingGraysTheDotAndDisablesWhatCannotWorkYet) {
  RecordingControlPill pill(movie(), QStringLiteral("Ctrl+Shift+5"));
  EXPECT_EQ(pill.timeLabel()->text(), QStringLiteral("00:00"));
  EXPECT_TRUE(pill.stateLabel()->isHidden());
  pill.update(Phase::starting, 0, 0);
  EXPECT_EQ(pill.dot()->color(), S::tertiaryText());
  EXPECT_FALSE(pill.dot()->pulses());
  EXPECT_EQ(pill.stateLabel()->text(), QStringLiteral("Starting…"));
  EXPECT_FALSE(pill.stateLabel()->isHidden());
  EXPECT_FALSE(pill.pauseButton()->isEnabled());
  EXPECT_FALSE(pill.restartButton()->isEnabled());
  EXPECT_FALSE(pill.markerButton()->isEnabled());
  EXPECT_TRUE(pill.stopButton()->isEnabled());
  EXPECT_TRUE(pill.detailLabel()->isHidden());
  EXPECT_TRUE(pill.meter()->isHidden());
  EXPECT_EQ(pill.accessibilityValue(), QStringLiteral("Starting…"));
}

TEST_F(PillFixture, PausingShowsResumeOnAnEmphasizedButtonOfUnchangedWidth) {
  RecordingControlPill pill(movie(), std::nullopt);
  pill.update(Phase::recording, 12, 0.5f);
  EXPECT_TRUE(pill.dot()->pulses());
  EXPECT_FALSE(pill.detailLabel()->isHidden());
  EXPECT_EQ(pill.detailLabel()->text(), QStringLiteral("MP4 · 60 fps"));
  const int pauseWidth = pill.pauseButton()->width();
  pill.update(Phase::paused, 12, 0);
  EXPECT_EQ(pill.dot()->color(), Theme::hudCaution().resolve(dark));
  EXPECT_FALSE(pill.dot()->pulses());
  EXPECT_EQ(pill.stateLabel()->text(), QStringLiteral("Paused"));
  EXPECT_EQ(pill.pauseButton()->symbol(), QStringLiteral("play.fill"));
  EXPECT_EQ(pill.pauseButton()->text(), QStringLiteral("Resume"));
  EXPECT_EQ(pill.pauseButton()->label(), QStringLiteral("Resume Recording"));
  EXPECT_TRUE(pill.pauseButton()->emphasized());
  EXPECT_EQ(pill.pauseButton()->width(), pauseWidth);
  EXPECT_FALSE(pill.markerButton()->isEnabled());
  EXPECT_TRUE(pill.detailLabel()->isHidden());
  EXPECT_TRUE(pill.meter()->isHidden());
  EXPECT_EQ(pill.accessibilityValue(), QStringLiteral("Paused, 00:12"));
  EXPECT_EQ(accessibleValue(pill.card()), QStringLiteral("Paused, 00:12"));
  pill.update(Phase::recording, 12, 0);
  EXPECT_EQ(pill.pauseButton()->symbol(), QStringLiteral("pause.fill"));
  EXPECT_FALSE(pill.pauseButton()->emphasized());
}

TEST_F(PillFixture, DividersBeforeTheMeterAndBeforeTheButtons) {
  RecordingControlPill withMicrophone(movie(true), std::nullopt);
  RecordingControlPill withoutMicrophone(movie(false), std::nullopt);
  EXPECT_EQ(withMicrophone.card()->dividers().size(), 2u);
  EXPECT_FALSE(withMicrophone.meter()->isHidden());
  EXPECT_EQ(withoutMicrophone.card()->dividers().size(), 1u);
  EXPECT_TRUE(withoutMicrophone.meter()->isHidden());
  // The last divider sits in the gap before the marker button.
  const QRect marker = withoutMicrophone.markerButton()->geometry();
  EXPECT_EQ(withoutMicrophone.card()->dividers().back(), marker.left() - 11);
}

TEST_F(PillFixture, ButtonsSitInOneRowLeftToRightInsideTheCard) {
  RecordingControlPill pill(movie(), QStringLiteral("Ctrl+Shift+5"));
  const RecordingPillButton* row[] = {pill.markerButton(), pill.pauseButton(), pill.restartButton(),
                                      pill.discardButton(), pill.stopButton()};
  const int gaps[] = {2, 2, 2, 6};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(row[i]->geometry().top(), 8) << i;
    EXPECT_EQ(row[i]->height(), 36) << i;
    EXPECT_EQ(row[i]->width(), row[i]->preferredWidth()) << i;
    if (i < 4) {
      EXPECT_EQ(row[i + 1]->x() - (row[i]->x() + row[i]->width()), gaps[i]) << i;
    }
  }
  EXPECT_EQ(pill.card()->width() - (pill.stopButton()->x() + pill.stopButton()->width()), 8);
  EXPECT_EQ(pill.stopButton()->trailingKey(), QStringLiteral("Ctrl+Shift+5"));
}

TEST_F(PillFixture, LayoutWithAndWithoutTheNote) {
  RecordingControlPill pill(movie(), std::nullopt);
  int resizes = 0;
  pill.onResize = [&] { ++resizes; };
  const QRect card = pill.cardFrame();
  // 20 points each side, 10 above the card, 28 below the lowest card for the shadow.
  EXPECT_EQ(card.topLeft(), QPoint(20, 10));
  EXPECT_EQ(card.height(), 52);
  EXPECT_EQ(pill.size(), QSize(card.width() + 40, 90));
  EXPECT_EQ(pill.contentFrame(), card);

  pill.setShowsNote(true);
  EXPECT_EQ(resizes, 1);
  const QRect note = pill.noteCard()->geometry();
  EXPECT_FALSE(pill.noteCard()->isHidden());
  EXPECT_EQ(pill.height(), 124);
  EXPECT_EQ(pill.cardFrame().top(), 10);
  EXPECT_EQ(note.top(), 70);
  EXPECT_EQ(note.height(), 26);
  EXPECT_EQ(pill.contentFrame(), pill.cardFrame().united(note));
  EXPECT_EQ(pill.noteLabel()->text(),
            QStringLiteral("The frame and these controls aren't recorded; clicks, keystrokes and the camera are."));
  // The wider of the two sets the pill's width; the other is centred on it.
  EXPECT_EQ(pill.width(), std::max(note.width(), pill.cardFrame().width()) + 40);
  EXPECT_LE(std::abs(pill.cardFrame().center().x() - note.center().x()), 1);

  pill.setShowsNote(false);  // not visible: at once
  EXPECT_TRUE(pill.noteCard()->isHidden());
  EXPECT_EQ(pill.height(), 90);
  EXPECT_EQ(resizes, 2);
}

TEST_F(PillFixture, UpdatesBetweenLooksDoNoLayout) {
  RecordingControlPill pill(movie(), std::nullopt);
  int resizes = 0;
  pill.onResize = [&] { ++resizes; };
  for (int tick = 1; tick < 50; ++tick) pill.update(Phase::recording, tick * 0.1, 0.2f);
  EXPECT_EQ(resizes, 0);
  pill.update(Phase::paused, 5, 0);
  EXPECT_EQ(resizes, 1);
}

TEST_F(PillFixture, AMovieReachingOneHourWidensItsTimer) {
  RecordingControlPill pill(movie(), std::nullopt);
  pill.update(Phase::recording, 3599.9, 0);
  const int minutesWidth = pill.timeLabel()->width();
  pill.update(Phase::recording, 3600, 0);
  EXPECT_EQ(pill.timeLabel()->text(), QStringLiteral("1:00:00"));
  EXPECT_GT(pill.timeLabel()->width(), minutesWidth);
  EXPECT_GE(pill.timeLabel()->width(), QFontMetrics(pill.timeLabel()->font()).horizontalAdvance(QStringLiteral("1:00:00")));
}

TEST_F(PillFixture, AGIFWarnsFiveSecondsBeforeItsLimit) {
  RecordingControlPill pill(gif(), std::nullopt);
  EXPECT_FALSE(pill.gifBadge()->isHidden());
  EXPECT_TRUE(pill.dot()->isHidden());
  EXPECT_TRUE(pill.meter()->isHidden());
  EXPECT_EQ(pill.card()->dividers().size(), 1u);
  pill.update(Phase::recording, 24.9, 0);
  EXPECT_TRUE(pill.noteCard()->isHidden());
  EXPECT_EQ(labelColor(pill.timeLabel()), S::text());
  pill.update(Phase::recording, 25, 0);
  EXPECT_FALSE(pill.noteCard()->isHidden());
  EXPECT_EQ(pill.noteLabel()->text(), QStringLiteral("A GIF stops at 30 seconds. Record a video for anything longer."));
  EXPECT_EQ(labelColor(pill.timeLabel()), Theme::hudCaution().resolve(dark));
  EXPECT_EQ(pill.progress()->color(), Theme::hudCaution().resolve(dark));
  pill.update(Phase::recording, 31, 0);
  EXPECT_EQ(pill.progress()->fraction(), 1);
  // The warning stays when the reminder is switched off.
  pill.setShowsNote(true);
  pill.setShowsNote(false);
  EXPECT_FALSE(pill.noteCard()->isHidden());
}

TEST_F(PillFixture, APausedGIFSaysSoOnlyThroughItsButtonAndSpokenValue) {
  RecordingControlPill pill(gif(), std::nullopt);
  pill.update(Phase::paused, 8, 0);
  EXPECT_TRUE(pill.stateLabel()->isHidden());
  EXPECT_TRUE(pill.dot()->isHidden());
  EXPECT_EQ(pill.pauseButton()->text(), QStringLiteral("Resume"));
  EXPECT_EQ(pill.accessibilityValue(), QStringLiteral("Paused, 00:08 / 00:30"));
}

TEST_F(PillFixture, TurningTheNoteOffWhileShownFadesItThenShrinks) {
  RecordingControlPill pill(movie(), std::nullopt);
  pill.show();
  pill.setShowsNote(true);
  ASSERT_EQ(pill.height(), 124);
  pill.setShowsNote(false);
  EXPECT_FALSE(pill.noteCard()->isHidden()) << "still fading";
  EXPECT_EQ(pill.height(), 124);
  EXPECT_TRUE(processEventsUntil([&] { return pill.noteCard()->isHidden(); }, std::chrono::seconds(2)));
  EXPECT_EQ(pill.height(), 90);
}

TEST_F(PillFixture, TheMarkerFlagStaysFilledUntilSixTenthsAfterTheLastMarker) {
  RecordingControlPill pill(movie(), std::nullopt);
  pill.flashMarker();
  EXPECT_EQ(pill.markerButton()->symbol(), QStringLiteral("flag.fill"));
  EXPECT_TRUE(pill.markerButton()->emphasized());
  timers.advance(std::chrono::milliseconds(400));
  pill.flashMarker();
  timers.advance(std::chrono::milliseconds(400));
  EXPECT_EQ(pill.markerButton()->symbol(), QStringLiteral("flag.fill"));
  timers.advance(std::chrono::milliseconds(200));
  EXPECT_EQ(pill.markerButton()->symbol(), QStringLiteral("flag"));
  EXPECT_FALSE(pill.markerButton()->emphasized());
}

TEST_F(PillFixture, AClosedPillIgnoresItsPendingFlashEnd) {
  auto pill = std::make_unique<RecordingControlPill>(movie(), std::nullopt);
  pill->flashMarker();
  pill.reset();
  timers.advance(std::chrono::seconds(1));
}

TEST_F(PillFixture, EachButtonRunsItsCallbackAndUnsetOnesDoNothing) {
  RecordingControlPill pill(movie(), std::nullopt);
  for (RecordingPillButton* b : {pill.markerButton(), pill.pauseButton(), pill.restartButton(), pill.discardButton(),
                                 pill.stopButton()})
    b->click();
  std::vector<std::string> calls;
  pill.onMarker = [&] { calls.push_back("marker"); };
  pill.onPause = [&] { calls.push_back("pause"); };
  pill.onRestart = [&] { calls.push_back("restart"); };
  pill.onDiscard = [&] { calls.push_back("discard"); };
  pill.onStop = [&] { calls.push_back("stop"); };
  for (RecordingPillButton* b : {pill.markerButton(), pill.pauseButton(), pill.restartButton(), pill.discardButton(),
                                 pill.stopButton()})
    b->click();
  EXPECT_EQ(calls, (std::vector<std::string>{"marker", "pause", "restart", "discard", "stop"}));
}

TEST_F(PillFixture, ShortcutsShowInTheTooltips) {
  RecordingControlPill pill(movie(), std::nullopt);
  EXPECT_EQ(pill.markerButton()->toolTip(), QStringLiteral("Add Marker"));
  EXPECT_TRUE(pill.pauseButton()->toolTip().isEmpty());
  pill.setMarkerShortcut(QStringLiteral("Ctrl+Alt+M"));
  pill.setPauseShortcut(QStringLiteral("Ctrl+Alt+P"));
  EXPECT_EQ(pill.markerButton()->toolTip(), QStringLiteral("Add Marker  Ctrl+Alt+M"));
  EXPECT_EQ(pill.pauseButton()->toolTip(), QStringLiteral("Pause Recording  Ctrl+Alt+P"));
  pill.update(Phase::paused, 1, 0);
  EXPECT_EQ(pill.pauseButton()->toolTip(), QStringLiteral("Resume Recording  Ctrl+Alt+P"));
}

}  // namespace
}  // namespace pictavo
