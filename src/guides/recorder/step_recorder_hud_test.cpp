// The recorder's capsule by state, its refitting, and the step card's timing.
#include "guides/recorder/step_recorder_hud.h"
#include "guides/editor/tutorial_thumb_view.h"

#include "capture/overlay/hud/rec_pill_button.h"
#include "capture/overlay/hud/rec_pulse_dot.h"
#include "capture/overlay/style/overlay_surface_effect.h"
#include "app/test_pictures.h"
#include "foundation/theme/theme.h"
#include "foundation/theme/theme_color.h"
#include "foundation/widgets/motion/animations.h"
#include "guides/guide_test_support.h"
#include "guides/tutorial_thumbnails.h"
#include "guides/tutorial_style.h"
#include "foundation/widgets/buttons/symbol_button.h"
#include "foundation/widgets/layout/accessibility_audit.h"
#include "foundation/widgets/surfaces/hud_panel.h"
#include "foundation/widgets/timing/main_timers.h"
#include "platform/testing/event_loop.h"

#include <QAccessible>
#include <QCursor>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

#include <gtest/gtest.h>

namespace pictavo {
namespace {

class StepRecorderHUDTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MainTimers::setShared(&timers_);
    // Keep the pointer off the card's place.
    QCursor::setPos(QGuiApplication::primaryScreen()->geometry().bottomLeft() + QPoint(5, -5));
  }
  void TearDown() override { MainTimers::setShared(nullptr); }

  ManualMainTimers timers_;
};

TEST_F(StepRecorderHUDTest, TheCapsuleShowsEachRecorderState) {
  struct Row {
    const char* name;
    int steps;
    bool paused;
    int pending;
    bool finishing;
    bool full;
    QString status;
    QString count;
    QString digits;
    bool pulsing;
    bool caution;
    bool statusCaution;
    bool pauseEnabled;
    bool finishEnabled;
    QString pauseTitle;
  };
  const std::vector<Row> rows = {
      {"fresh", 0, false, 0, false, false, "Recording", "0 steps", "0", true, false, false, true, true, "Pause"},
      {"one", 1, false, 0, false, false, "Recording", "1 step", "1", true, false, false, true, true, "Pause"},
      {"twelve", 12, false, 2, false, false, "Recording", "12 steps", "12", true, false, false, true, true, "Pause"},
      {"paused", 3, true, 0, false, false, "Paused", "3 steps", "3", false, true, false, true, true, "Resume"},
      {"full", 200, true, 0, false, true, "Guide full", "200 steps", "200", false, true, true, false, true, "Resume"},
      {"saving", 4, false, 3, true, false, "Saving…", "3 left", "3", false, false, false, false, false, "Pause"},
      {"saved", 4, false, 0, true, false, "Saving…", "4 steps", "4", false, false, false, false, false, "Pause"},
      {"full and saving", 200, true, 0, true, true, "Saving…", "200 steps", "200", false, true, false, false, false,
       "Resume"},
  };
  StepRecorderHUD hud;
  EXPECT_EQ(hud.timerText(), QStringLiteral("00:00"));
  for (const Row& row : rows) {
    hud.update(row.steps, row.paused, row.pending, row.finishing, row.full, 75);
    EXPECT_EQ(hud.statusText(), row.status) << row.name;
    EXPECT_EQ(hud.countText(), row.count) << row.name;
    EXPECT_EQ(hud.countDigits(), row.digits) << row.name;
    EXPECT_EQ(hud.dot()->pulsing(), row.pulsing) << row.name;
    EXPECT_EQ(hud.dot()->color(), (row.caution ? Theme::hudCaution() : Theme::recordingRed()).resolve({.dark = true}))
        << row.name;
    EXPECT_EQ(hud.pauseButton()->title(), row.pauseTitle) << row.name;
    EXPECT_EQ(hud.pauseButton()->symbolName(), row.paused ? QStringLiteral("play.fill") : QStringLiteral("pause.fill"))
        << row.name;
    EXPECT_EQ(hud.pauseButton()->isEnabled(), row.pauseEnabled) << row.name;
    EXPECT_EQ(hud.finishButton()->isEnabled(), row.finishEnabled) << row.name;
    EXPECT_EQ(hud.discardButton()->isEnabled(), row.finishEnabled) << row.name;
    EXPECT_EQ(hud.capsule()->contentView()->accessibleDescription(), row.status + ", 01:15, " + row.count) << row.name;
  }
}

TEST_F(StepRecorderHUDTest, TheCapsuleRefitsOnlyWhenItsWordsOrTimerLengthChange) {
  StepRecorderHUD hud;
  hud.show();
  const QRect start = hud.capsuleBody();
  EXPECT_EQ(start.height(), StepRecorderHUD::capsuleHeight);
  EXPECT_GE(start.width(), 200);
  EXPECT_LE(start.width(), 640);

  // A tick keeps the size even if the panel was moved: nothing is laid out again.
  hud.capsule()->resize(hud.capsule()->width() + 40, hud.capsule()->height());
  hud.update(0, false, 0, false, false, 59);
  EXPECT_EQ(hud.capsuleBody().width(), start.width() + 40);
  // Passing the hour lengthens the timer text and refits, keeping the centre and top.
  const QRect before = hud.capsuleBody();
  hud.update(0, false, 0, false, false, 3600);
  const QRect after = hud.capsuleBody();
  EXPECT_NE(after.width(), before.width());
  EXPECT_EQ(after.top(), before.top());
  EXPECT_LE(std::abs(after.center().x() - before.center().x()), 1);
  // Pausing changes the button's title, and so the fit.
  hud.capsule()->resize(700, hud.capsule()->height());
  hud.update(0, true, 0, false, false, 3601);
  EXPECT_LE(hud.capsuleBody().width(), 640);
}

// The body sits 14 points below the top of the screen's free area, centred, with the card 10 points under it,
// whatever room the shadow takes around it; the surface fills the body.
TEST_F(StepRecorderHUDTest, TheCapsuleBodyIsPlacedWithItsShadowAroundIt) {
  StepRecorderHUD hud;
  hud.show();
  hud.showHint(false);
  QCoreApplication::processEvents();
  const QRect visible = QGuiApplication::primaryScreen()->availableGeometry();
  const QRect body = hud.capsuleBody();
  EXPECT_EQ(body.top(), visible.top() + 14);
  EXPECT_LE(std::abs(body.center().x() - visible.center().x()), 1);
  EXPECT_EQ(hud.card()->geometry().top(), body.bottom() + 1 + 10);
  EXPECT_EQ(QRect(hud.capsule()->contentView()->mapToGlobal(QPoint()), hud.capsule()->contentView()->size()), body);
  EXPECT_EQ(hud.capsule()->geometry(), body.marginsAdded(StepRecorderHUD::capsuleShadowMargins));
  const auto* shadow = OverlaySurfaceEffect::find(hud.capsule()->contentView());
  ASSERT_TRUE(shadow && shadow->shadow());
  EXPECT_GT(shadow->shadow()->opacity, 0);
}

TEST_F(StepRecorderHUDTest, TheButtonsCallTheirActionsAndNothingWhenUnset) {
  StepRecorderHUD hud;
  int pauses = 0, finishes = 0;
  hud.onPause = [&] { ++pauses; };
  hud.onFinish = [&] { ++finishes; };
  hud.pauseButton()->click();
  hud.finishButton()->click();
  hud.discardButton()->click();
  EXPECT_EQ(pauses, 1);
  EXPECT_EQ(finishes, 1);
}

TEST_F(StepRecorderHUDTest, AScreenReaderHearsTheCapsulesHumanNamesNotItsIdentifiers) {
  StepRecorderHUD hud;
  const auto spoken = [](QWidget* widget) { return QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Name); };
  EXPECT_EQ(spoken(hud.pauseButton()), QStringLiteral("Pause"));
  EXPECT_EQ(spoken(hud.finishButton()), QStringLiteral("Stop & Edit"));
  EXPECT_EQ(spoken(hud.discardButton()), QStringLiteral("Discard Recording"));
  EXPECT_EQ(spoken(hud.capsule()->findChild<QWidget*>(QStringLiteral("recorder.capsule"))), QStringLiteral("Recording controls"));
  hud.update(2, true, 0, false, false, 0);
  EXPECT_EQ(spoken(hud.pauseButton()), hud.pauseButton()->title()) << "a new title renames it";
}

TEST_F(StepRecorderHUDTest, TheCapsuleIsAToolBarHoldingItsButtons) {
  StepRecorderHUD hud;
  QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(hud.capsule()->contentView());
  EXPECT_EQ(bar->role(), QAccessible::ToolBar);
  EXPECT_EQ(bar->text(QAccessible::Name), QStringLiteral("Recording controls"));
  QStringList buttons;
  for (int i = 0; i < bar->childCount(); ++i)
    if (bar->child(i)->role() == QAccessible::Button) buttons << bar->child(i)->text(QAccessible::Name);
  EXPECT_EQ(buttons, (QStringList{QStringLiteral("Pause"), QStringLiteral("Stop & Edit"), QStringLiteral("Discard Recording")}));
}

TEST_F(StepRecorderHUDTest, ALaterStepCardIsNotHiddenByTheEarlierCardsTimer) {
  StepRecorderHUD hud;
  hud.show();
  hud.showStep(1, QStringLiteral("Click “Save”"), QStringLiteral("Editor"), QImage());
  EXPECT_EQ(hud.cardTitleText(), QStringLiteral("Step 1 · Click “Save”"));
  EXPECT_EQ(hud.cardDetailText(), QStringLiteral("Editor · Only clicks are recorded, never keystrokes"));
  ASSERT_TRUE(hud.card()->isVisible());
  timers_.advance(std::chrono::milliseconds(1000));
  hud.showStep(2, QStringLiteral("Click in Editor"), std::nullopt, QImage());
  EXPECT_EQ(hud.cardDetailText(), QStringLiteral("Only clicks are recorded, never keystrokes"));
  // The first card's hide would fall here.
  timers_.advance(std::chrono::milliseconds(1700));
  EXPECT_TRUE(hud.card()->isVisible());
  EXPECT_DOUBLE_EQ(hud.card()->windowOpacity(), 1);
  // The second's fades it out.
  timers_.advance(std::chrono::milliseconds(1000));
  EXPECT_TRUE(processEventsUntil([&] { return !hud.card()->isVisible(); }));
}

TEST_F(StepRecorderHUDTest, TheHintNamesANewOrAContinuedGuideAndHidingRemovesEverything) {
  StepRecorderHUD hud;
  hud.show();
  hud.showHint(false);
  EXPECT_EQ(hud.cardTitleText(), QStringLiteral("Click anywhere to record a step"));
  EXPECT_EQ(hud.card()->windowTitle(), QStringLiteral("Click anywhere to record a step"));
  EXPECT_FALSE(hud.thumbnail()->isVisibleTo(hud.card()));
  hud.showHint(true);
  EXPECT_EQ(hud.cardTitleText(), QStringLiteral("Continue clicking to add steps"));
  const std::uint64_t generation = hud.cardGeneration();
  hud.hide();
  EXPECT_GT(hud.cardGeneration(), generation);
  EXPECT_FALSE(hud.capsule()->isVisible());
  EXPECT_FALSE(hud.card()->isVisible());
  EXPECT_FALSE(hud.dot()->pulsing());
  // The hint's timer then finds nothing to do.
  timers_.advance(std::chrono::milliseconds(5000));
  EXPECT_FALSE(hud.card()->isVisible());
}

// Leaves build/test/guide-recorder-hud.png: the capsule recording, paused and saving, the step card, the
// hint and a left and a right click ripple, over a light and a dark desktop.
TEST_F(StepRecorderHUDTest, Pictures) {
  TutorialStep step = guidetest::step(QStringLiteral("Click “Save”"), QSize(640, 400), QSizeF(320, 200));
  step.imagePNG = guidetest::pngOf(QSize(640, 400), QColor(222, 232, 245));
  step.clickPoint = QPointF(200, 60);
  const QColor marker = TutorialStyle::markerColors().front().color;
  std::vector<QImage> rows;
  for (const bool dark : {false, true}) {
    SystemAppearance::setCurrent({.dark = dark, .reduceMotion = true});
    const QColor desktop = dark ? QColor(38, 40, 46) : QColor(236, 238, 242);
    const auto onDesktop = [&](QWidget* window) {
      QImage shot(window->size(), QImage::Format_ARGB32_Premultiplied);
      shot.fill(desktop);
      QPainter painter(&shot);
      window->render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
      return shot;
    };
    // Pictures once a panel has faded in.
    const auto settled = [](HUDPanel* panel) {
      return processEventsUntil(
          [&] { return !Animations::find(panel->contentView(), QStringLiteral("rec.appear.opacity")); });
    };
    StepRecorderHUD hud;
    hud.show();
    ASSERT_TRUE(settled(hud.capsule()));
    std::vector<QImage> shots;
    for (const auto& [paused, finishing] : {std::pair{false, false}, {true, false}, {false, true}}) {
      hud.update(12, paused, finishing ? 3 : 0, finishing, false, 754);
      QCoreApplication::processEvents();
      EXPECT_EQ(accessibilityProblems(hud.capsule()).join(u'\n').toStdString(), "");
      shots.push_back(onDesktop(hud.capsule()));
    }
    // The shadow darkens the desktop under the body and fades out before the margin's edge.
    const QRect body = hud.capsuleBody().translated(-hud.capsule()->pos());
    const QImage& recording = shots.front();
    EXPECT_LT(qGray(recording.pixel(body.center().x(), body.bottom() + 12)), qGray(desktop.rgb()) - (dark ? 4 : 8)) << dark;
    EXPECT_EQ(recording.pixel(1, recording.height() - 2), desktop.rgb()) << dark;
    EXPECT_EQ(recording.pixel(body.center().x(), 0), desktop.rgb()) << dark;
    hud.showStep(12, step.title, QStringLiteral("Text Editor"), TutorialThumbnails::image(step, marker));
    ASSERT_TRUE(settled(hud.card()));
    shots.push_back(onDesktop(hud.card()));
    hud.showHint(false);
    ASSERT_TRUE(settled(hud.card()));
    shots.push_back(onDesktop(hud.card()));
    for (const bool right : {false, true}) {
      QWidget* ripple = ClickRipple::show(marker, 13, right, QPointF(300, 300));
      shots.push_back(onDesktop(ripple));
      delete ripple;
    }
    rows.push_back(testing::sideBySide(shots));
  }
  SystemAppearance::setCurrent({});
  const QString path = testing::picturePath(QStringLiteral("guide-recorder-hud.png"));
  EXPECT_TRUE(testing::stacked(rows).save(path)) << path.toStdString();
}

}  // namespace
}  // namespace pictavo
