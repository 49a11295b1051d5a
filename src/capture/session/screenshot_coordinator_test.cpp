#include "capture/session/session_test_support.h"

#include "capture/engine/own_windows_aside.h"

#include "capture/overlay/hud/overlay_hud_button.h"
#include "capture/overlay/toolbar/overlay_toolbar_view.h"
#include "capture/overlay/views/overlay_mode_bar.h"

#include <QKeyEvent>
#include <QMenu>

#include <gtest/gtest.h>

namespace pictavo {
namespace {

using namespace std::chrono_literals;
using Coordinator = ScreenshotCoordinator;

class CoordinatorTest : public SessionFixture {
 protected:
  // The warm-up's four steps, a step gap apart.
  void warmUp() {
    coordinator_->warmUp();
    timers_.advance(3 * ScreenshotCoordinator::warmUpStepGap);
  }
};

TEST_F(CoordinatorTest, SelfTimerCountsWholeSecondsThenBegins) {
  struct Case {
    double delay;
    std::vector<QString> toasts;
  };
  const std::vector<Case> cases = {
      {0, {}},
      {0.2, {"Capturing in 1 s"}},
      {2.5, {"Capturing in 3 s", "Capturing in 2 s", "Capturing in 1 s"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.delay);
    toasts_.clear();
    grabs_.clear();
    coordinator_->start(CaptureMode::area, AfterCapture::save, c.delay);
    for (std::size_t tick = 0; tick < c.toasts.size(); ++tick) {
      EXPECT_TRUE(coordinator_->panels().empty());
      EXPECT_TRUE(coordinator_->isCountingDown());
      timers_.advance(1s);
    }
    EXPECT_EQ(toasts_, c.toasts);
    EXPECT_FALSE(coordinator_->isCountingDown());
    ASSERT_EQ(coordinator_->panels().size(), 1u);
    EXPECT_EQ(grabs_.size(), 1u);
    EXPECT_EQ(coordinator_->pendingThen(), AfterCapture::save);
    coordinator_->canvasDidCancel();
  }
}

TEST_F(CoordinatorTest, SecondStartIsIgnoredAndCancellingTheCountdownLeavesNothing) {
  coordinator_->start(CaptureMode::area, AfterCapture::pin, 3);
  coordinator_->start(CaptureMode::window, std::nullopt, 0);
  EXPECT_TRUE(coordinator_->panels().empty());
  coordinator_->cancelCountdown();
  timers_.advance(5s);
  EXPECT_TRUE(coordinator_->panels().empty());
  EXPECT_FALSE(coordinator_->pendingThen());
  EXPECT_TRUE(grabs_.empty());

  coordinator_->start(CaptureMode::area, std::nullopt, 0);
  coordinator_->start(CaptureMode::window, std::nullopt, 0);
  EXPECT_EQ(coordinator_->mode(), CaptureMode::area);
  EXPECT_EQ(grabs_.size(), 1u);
}

TEST_F(CoordinatorTest, ScreenUnderThePointer) {
  const std::vector<ScreenInfo> screens = {{1, QRectF(0, 0, 1920, 1080), 1, "A"},
                                           {2, QRectF(1920, 0, 1280, 1024), 1, "B"}};
  struct Case {
    QPointF at;
    std::optional<std::uint32_t> display;
  };
  const std::vector<Case> cases = {
      {{100, 100}, 1u},
      {{2000, 500}, 2u},
      {{1920, 500}, 2u},       // the left edge belongs to the screen
      {{2500, 1024.5}, 2u},    // half a point above B: within the grown frame
      {{2500, -0.5}, 2u},      // below B's bottom edge, within a point
      {{9000, 9000}, 1u},      // nowhere: the main screen
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(QStringLiteral("%1,%2").arg(c.at.x()).arg(c.at.y()).toStdString());
    EXPECT_EQ(Coordinator::screen(c.at, screens)->displayNumber, c.display);
  }
  EXPECT_FALSE(Coordinator::screen({0, 0}, {}));
}

TEST_F(CoordinatorTest, EarlyPanelIsSeeThroughAndTakesNoKeysUntilItsPictureArrives) {
  coordinator_->begin(CaptureMode::area, true);
  ASSERT_EQ(grabs_.size(), 1u);
  ASSERT_EQ(coordinator_->panels().size(), 1u);
  OverlayPanel* panel = coordinator_->panels()[0];
  EXPECT_FALSE(panel->isOpaque());
  EXPECT_FALSE(panel->allowsKey());
  EXPECT_TRUE(canvas().isAwaitingScreenImage());
  EXPECT_FALSE(keyboard_.isHeld());

  completeGrab(0);
  EXPECT_TRUE(panel->isOpaque());
  EXPECT_TRUE(panel->allowsKey());
  EXPECT_FALSE(canvas().isAwaitingScreenImage());
  EXPECT_TRUE(panel->isVisible());
  EXPECT_TRUE(keyboard_.isHeld());
}

// A grab that cannot leave our windows out sets them aside, the waiting panel too, and the panel comes back
// with its picture, ready for keys.
TEST_F(CoordinatorTest, AnEarlyPanelSetAsideForTheGrabShowsAgainWithItsPicture) {
  coordinator_->begin(CaptureMode::area, true);
  OverlayPanel* panel = coordinator_->panels().at(0);
  ASSERT_TRUE(panel->isVisible());
  drain();
  OwnWindowsAside aside = OwnWindowsAside::over({}, QRectF(0, 0, 1920, 1080));
  ASSERT_EQ(aside.ids(), std::vector<std::uint32_t>{std::uint32_t(panel->winId())});
  ASSERT_FALSE(panel->windowHandle()->isVisible());
  aside.restore();

  completeGrab(0);
  EXPECT_TRUE(panel->isVisible());
  EXPECT_TRUE(panel->windowHandle()->isVisible());
  EXPECT_TRUE(keyboard_.isHeld());
  coordinator_->canvasDidCancel();
  drain();
  EXPECT_FALSE(panel->windowHandle()->isVisible());
}

// Without the keyboard the overlay could not even be cancelled: the session ends with the failure notice, and
// the next request opens an overlay again.
TEST_F(CoordinatorTest, AKeyboardThatIsNeverHadEndsTheSessionAndTheNextOneOpens) {
  refusals_ = 1'000'000;
  openSession();
  ASSERT_EQ(coordinator_->panels().size(), 1u);
  OverlayPanel* panel = coordinator_->panels()[0];
  timers_.advance(KeyboardGrab::retryInterval * (KeyboardGrab::retryLimit + 1));
  EXPECT_TRUE(coordinator_->panels().empty());
  EXPECT_FALSE(coordinator_->isCapturing());
  ASSERT_EQ(failures_.size(), 1u);
  EXPECT_FALSE(failures_[0].ownWindows);
  drain();
  EXPECT_FALSE(panel->isVisible());

  refusals_ = 0;
  openSession();
  ASSERT_EQ(coordinator_->panels().size(), 1u);
  EXPECT_TRUE(coordinator_->panels()[0]->isVisible());
  EXPECT_TRUE(keyboard_.isHeld());
  coordinator_->canvasDidCancel();
  timers_.advance(5s);
  EXPECT_EQ(failures_.size(), 1u);
}

TEST_F(CoordinatorTest, WithoutCompositorTheEarlyPanelIsMappedOnlyWithItsPicture) {
  services_.hasCompositor = [] { return false; };
  coordinator_->begin(CaptureMode::area, true);
  OverlayPanel* panel = coordinator_->panels().at(0);
  EXPECT_FALSE(panel->isVisible());
  completeGrab(0);
  EXPECT_TRUE(panel->isVisible());
}

// A desktop whose pictures cannot leave our windows out (Wayland's portal) would show a waiting overlay in its
// own picture: the panel comes only with the picture.
TEST_F(CoordinatorTest, WhereOurWindowsCannotBeLeftOutNoPanelWaitsForThePicture) {
  services_.leavesOwnWindowsOut = [] { return false; };
  coordinator_->begin(CaptureMode::area, true);
  ASSERT_EQ(grabs_.size(), 1u);
  EXPECT_TRUE(coordinator_->panels().empty());
  completeGrab(0, picture({1920, 1080}, Qt::blue));
  ASSERT_EQ(coordinator_->panels().size(), 1u);
  EXPECT_TRUE(coordinator_->panels()[0]->isOpaque());
  EXPECT_EQ(canvas().screenImage().pixelColor(5, 5), QColor(Qt::blue));
}

TEST_F(CoordinatorTest, StaleGrabsAreDropped) {
  coordinator_->begin(CaptureMode::area, true);
  coordinator_->canvasDidCancel();
  coordinator_->begin(CaptureMode::area, true);
  ASSERT_EQ(grabs_.size(), 2u);
  completeGrab(0, picture({1920, 1080}, Qt::red));
  EXPECT_TRUE(canvas().isAwaitingScreenImage());
  completeGrab(1, picture({1920, 1080}, Qt::green));
  EXPECT_EQ(canvas().screenImage().pixelColor(0, 0), QColor(Qt::green));

  // After the tear-down nothing at all happens.
  coordinator_->canvasDidCancel();
  completeGrab(1, std::unexpected(ScreenCaptureFailure::unavailable));
  EXPECT_TRUE(failures_.empty());
  EXPECT_TRUE(coordinator_->panels().empty());
}

TEST_F(CoordinatorTest, FailureResponses) {
  using R = Coordinator::FailureResponse;
  struct Case {
    bool matters, early, grabFailed;
    R response;
  };
  const std::vector<Case> cases = {
      {false, true, true, R::dropDisplay},
      {false, false, true, R::dropDisplay},
      {true, true, true, R::retryWithoutEarlyOverlay},
      {true, true, false, R::giveUp},  // the grab worked but its screen changed
      {true, false, true, R::giveUp},  // the retry failed too
  };
  for (const Case& c : cases) EXPECT_EQ(Coordinator::failureResponse(c.matters, c.early, c.grabFailed), c.response);
}

TEST_F(CoordinatorTest, PointerScreenFailureRetriesOnceWithoutEarlyOverlayThenGivesUp) {
  coordinator_->begin(CaptureMode::window, true);
  completeGrab(0, std::unexpected(ScreenCaptureFailure::unavailable));
  ASSERT_EQ(grabs_.size(), 2u);
  EXPECT_TRUE(coordinator_->isCapturing());
  EXPECT_TRUE(coordinator_->panels().empty());  // built only when the picture is in
  EXPECT_TRUE(failures_.empty());

  completeGrab(1, std::unexpected(ScreenCaptureFailure::ownWindowsOnScreen));
  EXPECT_FALSE(coordinator_->isCapturing());
  ASSERT_EQ(failures_.size(), 1u);
  EXPECT_TRUE(failures_[0].ownWindows);

  failures_[0].retry();
  EXPECT_EQ(coordinator_->mode(), CaptureMode::window);
  EXPECT_EQ(grabs_.size(), 3u);
  completeGrab(2);
  EXPECT_EQ(coordinator_->panels().size(), 1u);
}

TEST_F(CoordinatorTest, RetryWithoutEarlyOverlayBuildsThePanelWithItsPicture) {
  coordinator_->begin(CaptureMode::area, true);
  completeGrab(0, std::unexpected(ScreenCaptureFailure::unavailable));
  completeGrab(1, picture({1920, 1080}, Qt::blue));
  ASSERT_EQ(coordinator_->panels().size(), 1u);
  EXPECT_TRUE(coordinator_->panels()[0]->isOpaque());
  EXPECT_FALSE(canvas().isAwaitingScreenImage());
  EXPECT_EQ(canvas().screenImage().pixelColor(5, 5), QColor(Qt::blue));
}

// The window system told a stale pointer place at the start (XWayland under sway); once an overlay learns the true
// one, the arrow's picture moves there, onto the screen it rests on, once.
TEST_F(CoordinatorTest, TheArrowMovesWhereTheOverlayLearnsThePointerIs) {
  twoMonitors();
  QImage arrow(12, 20, QImage::Format_ARGB32_Premultiplied);
  arrow.fill(Qt::black);
  services_.cursorSnapshot = [&](const ScreenInfo& screen, QPointF at) {
    return std::optional(CursorSnapshot{arrow, QRectF(at - screen.frame.topLeft() - QPointF(0, 20), QSizeF(12, 20))});
  };
  struct Case {
    const char* what;
    QPointF learned;
    std::size_t holder;
    QPointF topLeft;
  } cases[] = {
      {"the same screen", {800, 300}, 0, {800, 280}},
      {"the other screen", {2500, 700}, 1, {580, 680}},
      {"where it was said to be", {500, 500}, 0, {500, 480}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    pointer_ = QPointF(500, 500);
    openSession();
    ASSERT_EQ(coordinator_->panels().size(), 2u);
    pointer_ = c.learned;
    coordinator_->panels()[1]->canvas()->onPointerPlaceLearned();
    // Learned once: a later move of the pointer is the user's.
    pointer_ = QPointF(100, 100);
    coordinator_->panels()[0]->canvas()->onPointerPlaceLearned();
    ASSERT_TRUE(canvas(c.holder).cursorSnapshot());
    EXPECT_EQ(canvas(c.holder).cursorSnapshot()->frame.topLeft(), c.topLeft);
    EXPECT_EQ(canvas(c.holder).cursorSnapshot()->image, arrow);
    EXPECT_FALSE(canvas(1 - c.holder).cursorSnapshot());
    coordinator_->canvasDidCancel();
    drain();
  }
}

TEST_F(CoordinatorTest, SecondaryScreenFailureDropsOnlyThatScreen) {
  twoMonitors();
  pointer_ = QPointF(2500, 500);
  coordinator_->begin(CaptureMode::area, true);
  ASSERT_EQ(grabs_.size(), 2u);
  EXPECT_EQ(grabs_[0].screen.displayNumber, 2u);  // the pointer's screen first
  ASSERT_EQ(coordinator_->panels().size(), 2u);
  OverlayPanel* pointerPanel = coordinator_->panels()[0];
  EXPECT_EQ(coordinator_->activeWindow(), pointerPanel);

  completeGrab(1, std::unexpected(ScreenCaptureFailure::unavailable));
  ASSERT_EQ(coordinator_->panels().size(), 1u);
  EXPECT_EQ(coordinator_->panels()[0], pointerPanel);
  completeGrab(0);
  EXPECT_TRUE(coordinator_->isActive());
  EXPECT_TRUE(failures_.empty());
}

TEST_F(CoordinatorTest, AGrabOfAScreenThatChangedMeanwhileGivesUp) {
  coordinator_->begin(CaptureMode::area, true);
  display_->setMonitors({{1, QStringLiteral("A"), QRect(0, 0, 1280, 1024), true}});
  completeGrab(0);
  EXPECT_FALSE(coordinator_->isCapturing());
  ASSERT_EQ(failures_.size(), 1u);
  EXPECT_FALSE(failures_[0].ownWindows);
}

TEST_F(CoordinatorTest, RemovingACoveredScreenTearsDownAddingOneDoesNot) {
  twoMonitors();
  std::vector<std::optional<CaptureDocument>> answers;
  ASSERT_TRUE(coordinator_->captureForInsertion([&](auto result) { answers.push_back(result.value()); }));
  completeGrab(0);
  completeGrab(1);

  display_->setMonitors({{1, QStringLiteral("A"), QRect(0, 0, 1920, 1080), true},
                         {2, QStringLiteral("B"), QRect(1920, 0, 1920, 1080), false},
                         {3, QStringLiteral("C"), QRect(0, 1080, 1920, 1080), false}});
  display_->changeScreens();
  drain();
  EXPECT_EQ(coordinator_->panels().size(), 2u);

  display_->setMonitors({{1, QStringLiteral("A"), QRect(0, 0, 1920, 1080), true}});
  display_->changeScreens();
  drain();
  EXPECT_TRUE(coordinator_->panels().empty());
  EXPECT_FALSE(coordinator_->isCapturing());
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_FALSE(answers[0]);
}

TEST_F(CoordinatorTest, InsertionIsRefusedWhileASessionRunsAndCancelAnswersWithNoDocument) {
  openSession();
  bool called = false;
  EXPECT_FALSE(coordinator_->captureForInsertion([&](auto) { called = true; }));
  coordinator_->canvasDidCancel();
  EXPECT_FALSE(called);

  std::optional<std::expected<std::optional<CaptureDocument>, CaptureError>> answer;
  ASSERT_TRUE(coordinator_->captureForInsertion([&](auto result) { answer = result; }));
  completeGrab(1);
  coordinator_->canvasDidCancel();
  ASSERT_TRUE(answer && answer->has_value());
  EXPECT_FALSE(answer->value());
}

// A display server that lists no windows and cannot leave ours out: Window and Scrolling are not offered.
TEST_F(CoordinatorTest, ModesThatCannotWorkAreLeftOutOfTheModeBar) {
  services_.unavailableModes = [] { return std::vector<CaptureMode>{CaptureMode::window, CaptureMode::scrolling}; };
  openSession();
  ScreenshotCanvasView* view = coordinator_->panels().at(0)->canvas();
  ASSERT_TRUE(view && view->modeBar());
  OverlayModeBar* bar = view->modeBar();
  EXPECT_TRUE(bar->modeButton(CaptureMode::window)->isHidden());
  EXPECT_TRUE(bar->modeButton(CaptureMode::scrolling)->isHidden());
  EXPECT_FALSE(bar->modeButton(CaptureMode::area)->isHidden());
  // The next mode sits where the left-out one would have.
  EXPECT_EQ(bar->modeButton(CaptureMode::fullscreen)->x(), bar->modeButton(CaptureMode::area)->geometry().right() + 1 + 2);
}

// Where no clicks can be recorded (Wayland), Record Steps is not offered either, and Record Screen takes its place.
TEST_F(CoordinatorTest, RecordStepsIsLeftOutOfTheModeBarWhereNoClicksCanBeRecorded) {
  for (const bool records : {true, false}) {
    SCOPED_TRACE(records);
    services_.recordsSteps = [records] { return records; };
    openSession();
    ScreenshotCanvasView* view = coordinator_->panels().at(0)->canvas();
    ASSERT_TRUE(view && view->modeBar());
    OverlayModeBar* bar = view->modeBar();
    EXPECT_EQ(bar->recordButton()->isHidden(), !records);
    if (!records) {
      EXPECT_EQ(bar->recordScreenButton()->x(), bar->recordButton()->x());
    }
    coordinator_->canvasDidCancel();
    drain();
  }
}

TEST_F(CoordinatorTest, TheModeBarsRecordScreenHandsTheOverlaysScreenToTheRecordingSelection) {
  twoMonitors();
  std::vector<QRectF> selections;
  services_.openRecordingSelection = [&](const ScreenInfo& screen) { selections.push_back(screen.frame); };
  openSession();
  ScreenshotCanvasView* view = coordinator_->panels().at(0)->canvas();
  ASSERT_TRUE(view && view->modeBar());
  view->modeBar()->recordScreenButton()->click();
  ASSERT_EQ(selections.size(), 1u);
  EXPECT_EQ(selections[0], QRectF(0, 0, 1920, 1080));
  EXPECT_TRUE(unavailable_.empty());
  EXPECT_TRUE(toasts_.empty());
  drain();
  for (OverlayPanel* panel : coordinator_->spares()) EXPECT_FALSE(panel->isVisible());
}

TEST_F(CoordinatorTest, TearDownHidesEveryPanelAtOnceAndReleasesTheKeyboard) {
  twoMonitors();
  openSession();
  const std::vector<OverlayPanel*> panels = coordinator_->panels();
  ASSERT_TRUE(keyboard_.isHeld());
  coordinator_->canvasDidCancel();
  for (OverlayPanel* panel : panels) {
    EXPECT_EQ(panel->alpha(), 0);
    EXPECT_TRUE(panel->ignoresMouseEvents());
  }
  EXPECT_FALSE(keyboard_.isHeld());
  EXPECT_EQ(ungrabs_, 1);
  drain();
  for (OverlayPanel* panel : panels) {
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(panel->alpha(), 1);
    EXPECT_FALSE(panel->canvas());
  }
  EXPECT_EQ(coordinator_->spares().size(), 2u);
}

TEST_F(CoordinatorTest, PanelsAreReusedWithinTwoMinutesThenDormantThenResized) {
  openSession();
  OverlayPanel* first = coordinator_->panels()[0];
  coordinator_->canvasDidCancel();
  drain();
  timers_.advance(119s);
  openSession();
  EXPECT_EQ(coordinator_->panels()[0], first);
  coordinator_->canvasDidCancel();
  drain();

  timers_.advance(120s);
  EXPECT_TRUE(coordinator_->spares().empty());
  ASSERT_EQ(coordinator_->dormant().size(), 1u);
  EXPECT_EQ(coordinator_->dormant()[0].panel, first);
  EXPECT_EQ(first->size(), QSize(1, 1));

  openSession();
  EXPECT_EQ(coordinator_->panels()[0], first);
  EXPECT_EQ(first->size(), QSize(1920, 1080));
  EXPECT_TRUE(coordinator_->dormant().empty());
}

TEST_F(CoordinatorTest, ASpareForAScreenThatChangedIsClosedAtExpiry) {
  openSession();
  OverlayPanel* old = coordinator_->panels()[0];
  coordinator_->canvasDidCancel();
  drain();
  display_->setMonitors({{1, QStringLiteral("A"), QRect(0, 0, 1280, 1024), true}});
  timers_.advance(120s);
  EXPECT_TRUE(coordinator_->spares().empty());
  EXPECT_TRUE(coordinator_->dormant().empty());
  openSession();
  EXPECT_NE(coordinator_->panels()[0], old);
  EXPECT_EQ(coordinator_->panels()[0]->size(), QSize(1280, 1024));
}

TEST_F(CoordinatorTest, WarmUpKeepsOneDormantPanelPerScreenAndRehearsesOnce) {
  twoMonitors();
  warmUp();
  ASSERT_EQ(coordinator_->dormant().size(), 2u);
  warmUp();
  EXPECT_EQ(coordinator_->dormant().size(), 2u);
  timers_.advance(300ms);  // the rehearsal has no delegate: nothing reaches the session
  EXPECT_TRUE(delivered_.empty());
  openSession();
  EXPECT_TRUE(coordinator_->dormant().empty());
  EXPECT_EQ(coordinator_->panels().size(), 2u);
}

// A panel carries alpha only where a compositing manager can show it see-through, and each panel's window is
// drawn directly; a pooled panel made before a compositing manager came or went is closed and made anew.
TEST_F(CoordinatorTest, PanelsAreSeeThroughOnlyWithACompositorAndDrawnDirectly) {
  bool compositor = false;
  std::vector<std::uint32_t> direct;
  services_.hasCompositor = [&compositor] { return compositor; };
  services_.drawDirectly = [&direct](std::uint32_t window) { direct.push_back(window); };
  warmUp();
  ASSERT_EQ(coordinator_->dormant().size(), 1u);
  OverlayPanel* dormant = coordinator_->dormant()[0].panel;
  EXPECT_FALSE(dormant->seeThrough());
  EXPECT_EQ(direct, std::vector<std::uint32_t>{std::uint32_t(dormant->winId())});

  openSession();
  EXPECT_EQ(coordinator_->panels()[0], dormant);
  coordinator_->canvasDidCancel();
  drain();

  compositor = true;
  openSession();
  OverlayPanel* made = coordinator_->panels()[0];
  EXPECT_NE(made, dormant);
  EXPECT_TRUE(made->seeThrough());
  ASSERT_EQ(direct.size(), 2u);
  EXPECT_EQ(direct[1], std::uint32_t(made->winId()));
  EXPECT_TRUE(coordinator_->spares().empty());
}

// A spoken-label controller listens to the whole application: made only for a canvas whose tool bar shows.
TEST_F(CoordinatorTest, ASpokenLabelControllerIsMadeOnlyWhereASelectionLocks) {
  struct Control : SpokenLabelControl {
    SpokenLabelAvailability availability() const override { return SpokenLabelAvailability::on; }
    void setOnAvailabilityChange(std::function<void(SpokenLabelAvailability)>) override {}
    void toggle() override {}
    bool waitForLabels(std::function<void()>) override { return false; }
    void close() override {}
    QWidget* toggleButton() override { return nullptr; }
  };
  int made = 0;
  services_.spokenLabels = [&](SpokenLabelCanvas&) {
    ++made;
    return std::make_unique<Control>();
  };
  twoMonitors();
  openSession();
  coordinator_->canvasDidCancel();
  EXPECT_EQ(made, 0);

  openSession();
  ScreenshotCanvasModel& second = canvas(1);
  second.mouseDown({QPointF(100, 100)});
  second.mouseDragged({QPointF(500, 400)});
  second.mouseUp({QPointF(500, 400)});
  EXPECT_EQ(made, 1);
}

// The next session's tool bar is built ahead: half a second after a session ends, and by the warm-up and its
// rehearsal, whose throw-away canvases take the bar built before them.
TEST_F(CoordinatorTest, TheToolBarIsPrebuiltAfterASessionAndByTheWarmUp) {
  openSession();
  ASSERT_FALSE(OverlayToolbarView::isPrewarmed()) << "the session took the bar";
  coordinator_->canvasDidCancel();
  drain();
  timers_.advance(400ms);
  EXPECT_FALSE(OverlayToolbarView::isPrewarmed());
  timers_.advance(100ms);
  EXPECT_TRUE(OverlayToolbarView::isPrewarmed());

  (void)OverlayToolbarView::reusable();
  warmUp();
  EXPECT_TRUE(OverlayToolbarView::isPrewarmed());
  (void)OverlayToolbarView::reusable();
  timers_.advance(300ms);
  EXPECT_TRUE(OverlayToolbarView::isPrewarmed()) << "after the rehearsal";
}

TEST_F(CoordinatorTest, AWarmUpDuringASessionLeavesItAlone) {
  twoMonitors();
  openSession();
  warmUp();
  EXPECT_TRUE(coordinator_->dormant().empty());
  EXPECT_EQ(coordinator_->panels().size(), 2u);
}

// The rehearsal's window, told apart by where it is shown: far off every screen.
struct RehearsalWatch : QObject {
  int shown = 0;
  RehearsalWatch() { QCoreApplication::instance()->installEventFilter(this); }
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* widget = qobject_cast<QWidget*>(watched);
    if (event->type() == QEvent::Show && widget && widget->isWindow() && widget->x() <= -30000) ++shown;
    return false;
  }
};

// A frozen session without an early panel has none while its picture is on its way, and one that ends before
// the rehearsal is due has paid the first-time costs itself: neither gets a warm-up's windows beside it.
TEST_F(CoordinatorTest, AWarmUpWhileASessionWaitsForItsPictureOrJustAfterItShowsNothing) {
  RehearsalWatch watch;
  coordinator_->begin(CaptureMode::area, false);
  ASSERT_TRUE(coordinator_->panels().empty());
  ASSERT_EQ(grabs_.size(), 1u);
  warmUp();
  timers_.advance(300ms);
  EXPECT_TRUE(coordinator_->dormant().empty());
  EXPECT_EQ(watch.shown, 0);
  completeGrab(0);
  ASSERT_EQ(coordinator_->panels().size(), 1u);
  coordinator_->canvasDidCancel();
  drain();

  warmUp();
  openSession();
  coordinator_->canvasDidCancel();
  drain();
  timers_.advance(300ms);
  EXPECT_EQ(watch.shown, 0);

  warmUp();
  timers_.advance(300ms);
  EXPECT_EQ(watch.shown, 1) << "a warm-up with no session beside it rehearses";
}

// The warm-up's steps come a moment apart; a session begun between them has the screen to itself.
TEST_F(CoordinatorTest, ASessionBegunDuringTheWarmUpEndsIt) {
  RehearsalWatch watch;
  coordinator_->warmUp();
  ASSERT_TRUE(coordinator_->dormant().empty()) << "the panels wait for a later turn";
  openSession();
  coordinator_->canvasDidCancel();
  drain();
  timers_.advance(300ms);
  EXPECT_TRUE(coordinator_->dormant().empty());
  EXPECT_EQ(coordinator_->spares().size(), 1u) << "only the session's own panel";
  EXPECT_EQ(watch.shown, 0);
}

TEST_F(CoordinatorTest, WarmUpLeavesARecordingSelectionOpen) {
  int closed = 0;
  services_.closeRecordingSelection = [&] { ++closed; };
  warmUp();
  timers_.advance(300ms);
  EXPECT_EQ(closed, 0);
}

// Showing the rehearsal's window closes any open menu, such as the tray menu a user opened just after login.
TEST_F(CoordinatorTest, TheRehearsalWaitsForAnOpenMenuToClose) {
  QMenu menu;
  menu.addAction(QStringLiteral("Open"));
  menu.popup(QPoint(100, 100));
  ASSERT_TRUE(menu.isVisible());
  warmUp();
  timers_.advance(300ms);
  EXPECT_TRUE(menu.isVisible());
}

TEST_F(CoordinatorTest, FocusMovesToAnIdleScreenAndStaysWithABusyOne) {
  twoMonitors();
  openSession();
  ScreenshotCanvasModel& first = canvas(0);
  ScreenshotCanvasModel& second = canvas(1);
  coordinator_->canvasPointerDidEnter(second);
  EXPECT_EQ(coordinator_->activeWindow(), coordinator_->panels()[1]);

  second.mouseDown({QPointF(100, 100)});  // a drag in progress: not idle
  coordinator_->canvasPointerDidEnter(first);
  EXPECT_EQ(coordinator_->activeWindow(), coordinator_->panels()[1]);
  EXPECT_FALSE(coordinator_->canvasShouldBecomeActive(first));
}

TEST_F(CoordinatorTest, AModeChangeReachesEveryOtherCanvas) {
  twoMonitors();
  openSession();
  coordinator_->canvasDidChangeMode(canvas(0), CaptureMode::window);
  EXPECT_EQ(coordinator_->mode(), CaptureMode::window);
  EXPECT_EQ(canvas(1).mode(), CaptureMode::window);
}

TEST_F(CoordinatorTest, OneLiveGrabPerSessionAfterTheOverlayIsHidden) {
  settings_.setFreezeScreen(false);
  coordinator_->begin(CaptureMode::area, true);
  EXPECT_TRUE(grabs_.empty());
  ASSERT_EQ(coordinator_->panels().size(), 1u);
  EXPECT_TRUE(canvas().isLive());
  coordinator_->canvasNeedsLiveImage(canvas(), true);
  coordinator_->canvasNeedsLiveImage(canvas(), true);
  EXPECT_FALSE(coordinator_->panels()[0]->isVisible());
  timers_.advance(100ms);
  ASSERT_EQ(grabs_.size(), 1u);
  completeGrab(0);
  EXPECT_TRUE(coordinator_->panels()[0]->isVisible());
  EXPECT_FALSE(canvas().isAwaitingScreenImage());
}

TEST_F(CoordinatorTest, EscapeTheCanvasLeavesUnansweredEndsTheSession) {
  std::optional<std::expected<std::optional<CaptureDocument>, CaptureError>> answer;
  ASSERT_TRUE(coordinator_->captureForInsertion([&](auto result) { answer = result; }));
  completeGrab(0);
  OverlayPanel* panel = coordinator_->panels().at(0);
  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QCoreApplication::sendEvent(panel, &escape);
  EXPECT_TRUE(coordinator_->panels().empty());
  EXPECT_FALSE(keyboard_.isHeld());
  ASSERT_TRUE(answer && answer->has_value());
  EXPECT_FALSE(answer->value());
  // A retired panel's Escape does nothing.
  QCoreApplication::sendEvent(panel, &escape);
  EXPECT_FALSE(coordinator_->isCapturing());
}

}  // namespace
}  // namespace pictavo
