#include "recording/interface/recording_selection_view.h"

#include "platform/sound/alert_sound.h"
#include "recording/interface/recording_access.h"
#include "recording/interface/recording_selection_frame.h"
#include "recording/interface/recording_start_badge.h"

#include <QCoreApplication>
#include <QMouseEvent>

#include <gtest/gtest.h>

namespace pictavo {
namespace {

using Target = RecordingSetupBar::Target;
using Handle = RecordingSelectionView::Handle;

struct SelectionFixture : ::testing::Test {
  std::unique_ptr<RecordingSelectionView> view;
  std::vector<RecordingTarget> started;
  void SetUp() override {
    RecordingAccess::opensDevices() = false;
    std::vector<DetectedWindow> windows{{41, "Editor", "Notes", QRectF(100, 100, 400, 300)},
                                        {42, "", "Untitled", QRectF(1200, 600, 400, 400)}};
    view = std::make_unique<RecordingSelectionView>(QRectF(0, 0, 1440, 900), 7, windows, RecordingOptions{}, true, 2,
                                                    QRectF(0, 0, 1440, 875));
    view->onStart = [this](const RecordingTarget& t) { started.push_back(t); };
  }
  void TearDown() override { RecordingAccess::opensDevices() = true; }

  // Points are in the view's model coordinates (y up).
  void send(QEvent::Type type, QPointF model) {
    const QPointF p = QPointF(model.x(), view->height() - model.y());
    QMouseEvent event(type, p, p, Qt::LeftButton, type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(view.get(), &event);
  }
  void drag(QPointF from, QPointF to) {
    send(QEvent::MouseButtonPress, from);
    send(QEvent::MouseMove, (from + to) / 2);
    send(QEvent::MouseMove, to);
    send(QEvent::MouseButtonRelease, to);
  }
};

// A desktop that lists no windows: the view opens on the whole display, Return records it, and no road leads
// back to a window mode with nothing to pick.
TEST_F(SelectionFixture, WithoutAWindowListTheViewOpensOnTheDisplayWithoutAWindowTile) {
  ASSERT_EQ(view->target(), Target::window);
  const int fullWidth = view->setupBar()->width();
  view->leaveOutWindows();
  EXPECT_EQ(view->target(), Target::fullScreen);
  EXPECT_EQ(view->selection(), QRectF(0, 0, view->width(), view->height()));
  EXPECT_TRUE(view->setupBar()->windowTile()->isHidden());
  EXPECT_LT(view->setupBar()->width(), fullWidth);
  EXPECT_EQ(view->setupBar()->areaTile()->x(), view->setupBar()->fullScreenTile()->geometry().right() + 1 + 4);
  view->choose(Target::window);
  EXPECT_EQ(view->target(), Target::fullScreen);
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QCoreApplication::sendEvent(view.get(), &enter);
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(started.front().title, "Full Screen");
}

// The bar opens in Window mode with no window picked: Return starts nothing and sounds the desktop's alert.
TEST_F(SelectionFixture, ReturnWithNothingSelectedSoundsTheAlert) {
  struct Alerts final : platform::AlertSoundOutput {
    std::vector<std::string> events;
    bool playEvent(const std::string& eventId, const std::string&) override {
      events.push_back(eventId);
      return true;
    }
    void ringBell() override {}
  } alerts;
  platform::AlertSoundOutput* previous = platform::setAlertSoundOutput(&alerts);
  ASSERT_EQ(view->target(), Target::window);
  ASSERT_EQ(view->currentTarget(), std::nullopt);
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QCoreApplication::sendEvent(view.get(), &enter);
  platform::setAlertSoundOutput(previous);
  EXPECT_TRUE(started.empty());
  EXPECT_EQ(alerts.events, std::vector<std::string>{"bell"});
}

TEST_F(SelectionFixture, WithoutAWindowListARestoredAreaStays) {
  view->restore(RecordingLastSource{RecordingLastSource::Kind::area, QRectF(100, 100, 300, 200), std::nullopt});
  view->leaveOutWindows();
  EXPECT_EQ(view->target(), Target::area);
  EXPECT_EQ(view->selection(), QRectF(100, 100, 300, 200));
}

TEST_F(SelectionFixture, DragsUnder16PointsMakeNoAreaAndLargerOnesDo) {
  view->choose(Target::area);
  drag(QPointF(300, 300), QPointF(315, 400));
  EXPECT_EQ(view->selection(), std::nullopt);
  drag(QPointF(300, 300), QPointF(316, 316));
  EXPECT_EQ(view->selection(), QRectF(300, 300, 16, 16));
  EXPECT_EQ(view->target(), Target::area);
  // Once made, the area follows the pointer below 16 and is cleared when released there.
  send(QEvent::MouseButtonPress, QPointF(600, 600));
  send(QEvent::MouseMove, QPointF(640, 640));
  send(QEvent::MouseMove, QPointF(610, 605));
  EXPECT_EQ(view->selection(), QRectF(600, 600, 10, 5));
  send(QEvent::MouseButtonRelease, QPointF(610, 605));
  EXPECT_EQ(view->selection(), std::nullopt);
}

TEST_F(SelectionFixture, AreaTargetIsInGlobalBottomLeftPoints) {
  view = std::make_unique<RecordingSelectionView>(QRectF(1440, 100, 1280, 800), 9, std::vector<DetectedWindow>{},
                                                  RecordingOptions{}, true, 1, QRectF());
  view->choose(Target::area);
  drag(QPointF(10, 20), QPointF(110, 220));
  const auto target = view->currentTarget();
  ASSERT_TRUE(target);
  EXPECT_EQ(target->rect, QRectF(1450, 120, 100, 200));
  EXPECT_EQ(target->displayID, 9u);
  EXPECT_EQ(target->title, "Screen recording");
  EXPECT_EQ(target->windowID, std::nullopt);
}

// An area is named after the application whose window is under its middle, as a screenshot of an area is (over
// no window, after none); the whole display after the frontmost application, as the command names it.
TEST_F(SelectionFixture, AnAreaCarriesTheApplicationUnderItsMiddle) {
  view->choose(Target::area);
  drag(QPointF(150, 150), QPointF(450, 350));
  EXPECT_EQ(view->currentTarget()->sourceApp, QStringLiteral("Editor"));
  drag(QPointF(600, 500), QPointF(900, 800));
  EXPECT_EQ(view->currentTarget()->sourceApp, std::nullopt);
  view->choose(Target::fullScreen);
  EXPECT_EQ(view->currentTarget()->sourceApp, QStringLiteral("Editor")) << "the frontmost application";
}

TEST_F(SelectionFixture, HandlesAreHitInTheirOrderOnSmallSelections) {
  view->choose(Target::area);
  drag(QPointF(100, 100), QPointF(116, 116));
  ASSERT_EQ(view->selection(), QRectF(100, 100, 16, 16));
  EXPECT_EQ(view->handle(QPointF(113, 101)), Handle::bottom) << "3 left of and 1 above the bottom-right corner";
  EXPECT_EQ(view->handle(QPointF(116, 115)), Handle::right) << "1 below the top-right corner";
  EXPECT_EQ(view->handle(QPointF(50, 50)), std::nullopt);
  view->choose(Target::fullScreen);
  EXPECT_EQ(view->handle(QPointF(0, 0)), std::nullopt);
}

TEST_F(SelectionFixture, ResizePastTheOppositeEdgeFlipsAndMovesStopAtTheEdges) {
  view->choose(Target::area);
  drag(QPointF(100, 100), QPointF(200, 200));
  drag(QPointF(200, 150), QPointF(60, 150));
  EXPECT_EQ(view->selection(), QRectF(60, 100, 40, 100));
  drag(QPointF(80, 150), QPointF(-500, 150));
  EXPECT_EQ(view->selection(), QRectF(0, 100, 40, 100));
}

TEST_F(SelectionFixture, ClickingAWindowSelectsItsOnScreenPart) {
  send(QEvent::MouseMove, QPointF(1300, 700));
  ASSERT_TRUE(view->hovered());
  EXPECT_EQ(view->hovered()->windowID, 42u);
  ASSERT_TRUE(view->frameView()->shape());
  EXPECT_EQ(view->frameView()->shape()->radius, 12);
  EXPECT_FALSE(view->frameView()->shape()->handles);
  send(QEvent::MouseButtonPress, QPointF(1300, 700));
  send(QEvent::MouseButtonRelease, QPointF(1300, 700));
  EXPECT_EQ(view->selection(), QRectF(1200, 600, 240, 300));
  const auto target = view->currentTarget();
  EXPECT_EQ(target->windowID, 42u);
  EXPECT_EQ(target->title, "Untitled") << "an untitled owner falls back to the title";
  EXPECT_EQ(view->startBadge()->detail(), QStringLiteral("Untitled · 480 × 600"));
  // Moving it turns it into an area.
  drag(QPointF(1300, 700), QPointF(1250, 650));
  EXPECT_EQ(view->target(), Target::area);
  EXPECT_EQ(view->currentTarget()->windowID, std::nullopt);
}

TEST_F(SelectionFixture, RestoreCases) {
  view->restore(RecordingLastSource{RecordingLastSource::Kind::window, std::nullopt, 99});
  EXPECT_EQ(view->selection(), std::nullopt) << "a window that is gone changes nothing";
  EXPECT_EQ(view->target(), Target::window);
  view->restore(RecordingLastSource{RecordingLastSource::Kind::area, QRectF(2000, 10, 50, 50), std::nullopt});
  EXPECT_EQ(view->target(), Target::area);
  EXPECT_EQ(view->selection(), std::nullopt) << "an area off this screen";
  view->restore(RecordingLastSource{RecordingLastSource::Kind::window, std::nullopt, 41});
  EXPECT_EQ(view->selection(), QRectF(100, 100, 400, 300));
  EXPECT_TRUE(view->isRestored());
  EXPECT_EQ(view->lastSource()->windowID, 41u);
  // While restored, a click on another window outside the selection picks it.
  send(QEvent::MouseButtonPress, QPointF(1300, 700));
  send(QEvent::MouseButtonRelease, QPointF(1300, 700));
  EXPECT_EQ(view->selectedWindow()->windowID, 42u);
  EXPECT_FALSE(view->isRestored());
}

TEST_F(SelectionFixture, StartWithNothingSelectedDoesNotStart) {
  view->start();
  EXPECT_TRUE(started.empty());
  view->choose(Target::fullScreen);
  view->start();
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(started[0].title, "Full Screen");
  EXPECT_EQ(started[0].rect, QRectF(0, 0, 1440, 900));
}

TEST_F(SelectionFixture, BadgeSitsInsideBelowOrAboveAndKeepsOffTheEdges) {
  view->choose(Target::area);
  drag(QPointF(300, 200), QPointF(900, 700));
  const auto badgeModel = [this] {
    const QRect g = view->startBadge()->geometry();
    return QRectF(g.x(), view->height() - g.bottom() - 1, g.width(), g.height());
  };
  EXPECT_TRUE(QRectF(300, 200, 600, 500).contains(badgeModel().center())) << "inside a large selection";
  const auto fresh = [this] {
    view->choose(Target::window);
    view->choose(Target::area);
  };
  fresh();
  drag(QPointF(400, 400), QPointF(440, 430));
  const int m = RecordingStartBadge::margin;
  EXPECT_EQ(badgeModel().bottom() - m, 400 - 10) << "pill top 10 under a small selection";
  fresh();
  drag(QPointF(400, 120), QPointF(440, 150));
  EXPECT_EQ(badgeModel().top() + m, 150 + 10) << "above a small selection near the bar";
  fresh();
  drag(QPointF(0, 880), QPointF(30, 900));
  EXPECT_GE(badgeModel().left() + m, 8);
}

}  // namespace
}  // namespace pictavo
