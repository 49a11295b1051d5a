// The controller against a fake screen: a page that scrolls when wheel clicks are posted, grabs answered
// from it, time moved by hand.
#include "capture/scrolling/scroll_controller_fixture.h"
#include "foundation/widgets/layout/accessibility_audit.h"
#include "foundation/widgets/layout/layout_audit.h"
#include "platform/testing/source_path.h"

#include <QAccessible>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QScrollBar>
#include <QWindow>

#include <filesystem>

namespace pictavo {
namespace {

using testsupport::samePicture;
using testsupport::scrollPage;
using ScrollCaptureControllerTest = testsupport::ScrollControllerFixture;
using Problem = ScrollCaptureController::ProblemKind;

TEST_F(ScrollCaptureControllerTest, AutomaticScrollingStitchesThePageAndStopsAfterTwoDuplicates) {
  start();
  EXPECT_TRUE(controller.isActive());
  controller.startAutoScroll();
  EXPECT_TRUE(controller.isWorking());
  ASSERT_TRUE(runUntil([&] { return !controller.automatic(); }));
  EXPECT_EQ(controller.note(), QStringLiteral("Reached the end of the page. Press Done to finish."));
  EXPECT_FALSE(controller.problem());
  // One click first; then the shift it gave sets how many make half the area.
  ASSERT_GE(fake.posted.size(), 3u);
  EXPECT_EQ(fake.posted[0], 1);
  EXPECT_EQ(fake.posted[1], 300 / 40 + 1);  // round(7.5)
  const QImage stitched = controller.stitched()->image;
  EXPECT_TRUE(samePicture(stitched, fake.page));

  const int frames = controller.stitched()->frameCount;
  EXPECT_EQ(std::size_t(frames), fake.posted.size() - 1);  // every step but the two that found nothing new
  controller.finishCapture();
  EXPECT_FALSE(controller.isActive());
  ASSERT_TRUE(processEventsUntil([&] { return !fake.delivered.empty(); }));
  EXPECT_EQ(fake.delivered[0].kind, CaptureKind::scrolling);
  EXPECT_EQ(fake.delivered[0].frameCount, frames);
  EXPECT_EQ(fake.delivered[0].logicalSize, QSizeF(400, 1900));
}

// The page lets the first wheel step go by while the window's bottom edge turns from its focus colour to grey
// (the panel took the focus). That frame adds nothing and teaches no step; the next step scrolls down again
// (the page scrolls down only: a step sideways would find nothing and end the capture at its first frame), and
// automatic scrolling files the page whole, its edge once at the end, instead of a frame of 100 % overlap whose
// tiny shift made the next step's clicks send the page to its end.
TEST_F(ScrollCaptureControllerTest, AFirstStepThatDoesNotMoveAddsNothing) {
  fake.bottomEdge = QColor(26, 115, 232);
  fake.ignoredClicks = 1;
  start();
  fake.bottomEdge = QColor(192, 192, 192);
  controller.startAutoScroll();
  ASSERT_TRUE(runUntil([&] { return !controller.automatic(); }));
  EXPECT_FALSE(controller.problem());
  EXPECT_EQ(controller.note(), QStringLiteral("Reached the end of the page. Press Done to finish."));
  ASSERT_GE(fake.posted.size(), 4u);
  EXPECT_EQ(fake.posted[0], 1);
  EXPECT_EQ(fake.posted[1], 1);
  EXPECT_EQ(fake.posted[2], 300 / 40 + 1);
  for (const ScrollAxis axis : fake.postedAxes) EXPECT_EQ(axis, ScrollAxis::vertical);
  for (const int clicks : fake.posted) EXPECT_LE(clicks, 300 / 40 + 1);
  for (const double overlap : controller.stitched()->overlaps) EXPECT_LT(overlap, 0.95);
  EXPECT_TRUE(samePicture(controller.stitched()->image, fake.wholeWindow()));
}

// A window whose bars stay put over much of it, scrolled by clicks of many pixels: the whole clicks nearest half
// the area (three of 120 for 300) would move the page past what the next frame can be matched at. Every step
// stays within what the bars leave to match, and the page is filed whole.
TEST_F(ScrollCaptureControllerTest, LongClicksNeverMoveThePagePastAMatch) {
  struct Case {
    const char* name;
    int header, footer, pixelsPerClick;
  };
  for (const Case& c : {Case{"tool bars over a quarter of the window", 150, 0, 120},
                        Case{"bars above and below", 150, 40, 100}}) {
    SCOPED_TRACE(c.name);
    fake.offset = 0;
    fake.posted.clear();
    fake.stickyHeader = c.header;
    fake.stickyFooter = c.footer;
    fake.pixelsPerClick = c.pixelsPerClick;
    const int matchable = std::min(600 - c.header - c.footer - 600 / 5, 400);
    start();
    controller.startAutoScroll();
    ASSERT_TRUE(runUntil([&] { return !controller.automatic(); }));
    EXPECT_FALSE(controller.problem());
    EXPECT_EQ(controller.note(), QStringLiteral("Reached the end of the page. Press Done to finish."));
    for (const int clicks : fake.posted) EXPECT_LE(clicks * c.pixelsPerClick, matchable);
    EXPECT_TRUE(samePicture(controller.stitched()->image, fake.wholeWindow()));
    controller.cancel();
  }
}

// Frames recorded from a browser window (an area over its left 300 pixels, its tool bars among them: about 150 of
// 650 rows) showing 40 lines of 24 rows on backgrounds of their own colour, each wheel click moving them 120 rows.
// The first frame shows the window with the focus and the next ones without it (the panel took it), and the
// first click goes by. Automatic scrolling scrolls down again and files every line once, whole and in order.
TEST_F(ScrollCaptureControllerTest, ARecordedBrowserWindowIsFiledWhole) {
  const std::filesystem::path folder = testsupport::sourceFolder(__FILE__) / "testdata" / "browser-lines";
  const auto frame = [&](const std::string& name) {
    return QImage(QString::fromStdString((folder / (name + ".png")).string()))
        .convertToFormat(QImage::Format_ARGB32_Premultiplied);
  };
  for (int clicks = 0; clicks <= 5; ++clicks) fake.recorded.push_back(frame("clicks" + std::to_string(clicks)));
  ASSERT_FALSE(fake.recorded.back().isNull());
  fake.place(QSize(800, 1000), QRect(QPoint(100, 100), fake.recorded.front().size()));
  fake.ignoredClicks = 1;
  controller.start(fake.screen, fake.region, frame("focused"), std::nullopt);
  controller.startAutoScroll();
  ASSERT_TRUE(runUntil([&] { return !controller.automatic(); }));
  EXPECT_FALSE(controller.problem());
  EXPECT_EQ(controller.note(), QStringLiteral("Reached the end of the page. Press Done to finish."));
  EXPECT_EQ(fake.offset, 5);
  EXPECT_TRUE(testsupport::holdsEveryLine(controller.stitched()->image, 280, 40, 24));
}

// An area where nothing moves: two steps down, then two sideways, then the end of the page at the first frame.
TEST_F(ScrollCaptureControllerTest, EachDirectionGetsTwoStepsBeforeTheEnd) {
  fake.ignoredClicks = 1000;
  start();
  controller.startAutoScroll();
  ASSERT_TRUE(runUntil([&] { return !controller.automatic(); }));
  EXPECT_EQ(controller.note(), QStringLiteral("Reached the end of the page. Press Done to finish."));
  EXPECT_EQ(controller.stitched()->frameCount, 1);
  std::string directions;
  for (const ScrollAxis axis : fake.postedAxes) directions += axis == ScrollAxis::vertical ? "down " : "right ";
  EXPECT_EQ(directions, "down down right right ");
}

// More frames than the list shows: its scroll bar's buttons at either end show an arrow, drawn as the other
// scroll bars draw theirs, not a box standing out around a faint mark.
TEST_F(ScrollCaptureControllerTest, TheFrameListsScrollBarDrawsItsArrows) {
  fake.page = scrollPage(400, 7000);
  start();
  controller.startAutoScroll();
  ASSERT_TRUE(runUntil([&] { return !controller.automatic(); }, 2000));
  ASSERT_GE(controller.stitched()->frameCount, 14);
  QWidget* panel = controller.panel();
  processEventsUntil([] { return false; }, std::chrono::milliseconds(300));
  QScrollBar* bar = nullptr;
  for (QScrollBar* candidate : panel->findChildren<QScrollBar*>())
    if (candidate->orientation() == Qt::Vertical && candidate->isVisible()) bar = candidate;
  ASSERT_NE(bar, nullptr) << "the frame list does not scroll";
  const QImage picture = panel->window()->grab().toImage();
  const QRect barRect(bar->mapTo(panel->window(), QPoint()), bar->size());
  const int side = barRect.width();
  for (const QRect button : {QRect(barRect.topLeft(), QSize(side, side)),
                             QRect(barRect.bottomLeft() - QPoint(0, side - 1), QSize(side, side))}) {
    SCOPED_TRACE(button.top());
    // The button's middle, inside any outline it draws.
    const QRect middle = button.adjusted(side / 4, side / 4, -side / 4, -side / 4);
    const std::optional<double> arrow = paintedTextContrast(picture, middle);
    const std::optional<double> anything = paintedTextContrast(picture, button);
    ASSERT_TRUE(arrow && anything);
    EXPECT_GE(*arrow, 2.0);
    // A bright box around a faint mark reads as an empty square.
    EXPECT_LE(*anything, 1.5 * *arrow);
  }
}

TEST_F(ScrollCaptureControllerTest, AutoScrollDistanceIsHalfTheArea) {
  EXPECT_EQ(ScrollCaptureController::autoScrollDistance(QRectF(0, 0, 400, 600), ScrollAxis::vertical), -300);
  EXPECT_EQ(ScrollCaptureController::autoScrollDistance(QRectF(0, 0, 400, 301), ScrollAxis::vertical), -150);
  EXPECT_EQ(ScrollCaptureController::autoScrollDistance(QRectF(0, 0, 500, 300), ScrollAxis::horizontal), -250);
}

TEST_F(ScrollCaptureControllerTest, ScrollingByHandAddsFrames) {
  start();
  const QPointF inside(300, 600), outside(700, 100);
  const auto scroll = [&](QPointF at, double lines) {
    if (at == inside) fake.offset += int(lines * 10);
    fake.wheel({at, 0, -lines, false});
  };
  // Outside the area, or less than 8 points: nothing.
  scroll(outside, 5);
  scroll(inside, 0.5);
  timers.advance(std::chrono::milliseconds(500));
  EXPECT_EQ(fake.grabs, 0);
  // Scrolled and stopped: one frame 0.12 s after the last event.
  scroll(inside, 10);
  timers.advance(std::chrono::milliseconds(100));
  EXPECT_EQ(fake.grabs, 0);
  timers.advance(std::chrono::milliseconds(60));
  EXPECT_EQ(fake.grabs, 1);
  ASSERT_TRUE(runUntil([&] { return controller.stitched()->frameCount == 2; }));
  // Half the area at once, even while still scrolling.
  scroll(inside, 30);
  EXPECT_EQ(fake.grabs, 2);
  ASSERT_TRUE(runUntil([&] { return controller.stitched()->frameCount == 3; }));
  EXPECT_EQ(controller.stitched()->frameBottoms.back(), 600 + 105 + 300);
  // Scrolling back never adds one.
  scroll(inside, -20);
  timers.advance(std::chrono::milliseconds(500));
  EXPECT_EQ(fake.grabs, 2);
}

TEST_F(ScrollCaptureControllerTest, AFrameScrolledByHandWhilePausedLeavesTheLearnedStepAlone) {
  start();
  controller.startAutoScroll();
  ASSERT_TRUE(runUntil([&] { return fake.posted.size() >= 3 && !controller.busy(); }));
  controller.toggleAuto();
  ASSERT_FALSE(controller.automatic());
  ASSERT_TRUE(runUntil([&] { return !controller.busy(); }));
  const int learned = fake.posted[1];
  const int frames = controller.stitched()->frameCount;
  const std::size_t steps = fake.posted.size();
  // 150 pixels by hand: fifteen lines of the wheel, no clicks posted by the capture.
  fake.offset += 150;
  fake.wheel({QPointF(300, 600), 0, -15, false});
  ASSERT_TRUE(runUntil([&] { return controller.stitched()->frameCount == frames + 1; }));
  controller.toggleAuto();
  ASSERT_TRUE(runUntil([&] { return fake.posted.size() > steps; }));
  EXPECT_EQ(fake.posted[steps], learned);
}

TEST_F(ScrollCaptureControllerTest, ThePanelClaimsOnlyItsOwnKeysFromShortcuts) {
  start();
  struct Row {
    int key;
    Qt::KeyboardModifiers modifiers;
    bool claimed;
  };
  for (const Row& row : std::vector<Row>{{Qt::Key_Space, Qt::NoModifier, true},
                                         {Qt::Key_Return, Qt::NoModifier, true},
                                         {Qt::Key_Enter, Qt::KeypadModifier, true},
                                         {Qt::Key_Escape, Qt::NoModifier, true},
                                         {Qt::Key_C, Qt::ControlModifier, false},
                                         {Qt::Key_Z, Qt::AltModifier, false},
                                         {Qt::Key_Q, Qt::ControlModifier, false},
                                         {Qt::Key_Space, Qt::ControlModifier, false}}) {
    QKeyEvent override(QEvent::ShortcutOverride, row.key, row.modifiers);
    override.ignore();
    QCoreApplication::sendEvent(controller.panel(), &override);
    EXPECT_EQ(override.isAccepted(), row.claimed) << row.key << " " << int(row.modifiers);
  }
}

TEST_F(ScrollCaptureControllerTest, KeysAndCancel) {
  start();
  press(Qt::Key_Space);  // adds a frame
  EXPECT_TRUE(controller.busy());
  ASSERT_TRUE(runUntil([&] { return !controller.busy(); }));
  // The page did not move: nothing new.
  EXPECT_EQ(controller.note(), QStringLiteral("Nothing new to add. Scroll down, then add the frame."));
  fake.offset = 250;
  controller.addFrame();
  ASSERT_TRUE(runUntil([&] { return controller.stitched()->frameCount == 2; }));

  // The panel stays on top of everything but the question, and only while it is asked.
  std::vector<std::pair<int, bool>> levelsWhileAsking;
  const auto onTop = [&] { return bool(controller.panel()->windowHandle()->flags() & Qt::WindowStaysOnTopHint); };
  // And the mask, which would dim it, is away while it is asked.
  std::vector<bool> maskWhileAsking;
  fake.whileAsking = [&] {
    levelsWhileAsking.emplace_back(controller.panel()->level(), onTop());
    maskWhileAsking.push_back(controller.maskWindow()->isVisible());
  };
  ASSERT_TRUE(controller.maskWindow()->isVisible());
  ASSERT_TRUE(onTop());
  fake.confirmAnswer = false;
  press(Qt::Key_Escape);
  EXPECT_EQ(fake.confirmations, 1);
  EXPECT_TRUE(controller.isActive());
  EXPECT_EQ(controller.panel()->level(), HUDPanel::statusBarLevel);
  EXPECT_TRUE(onTop());
  EXPECT_TRUE(controller.panel()->isVisible());
  EXPECT_TRUE(controller.maskWindow()->isVisible());
  fake.confirmAnswer = true;
  press(Qt::Key_Escape);
  EXPECT_FALSE(controller.isActive());
  EXPECT_EQ(controller.panel()->level(), HUDPanel::statusBarLevel);
  const std::vector<std::pair<int, bool>> lowered(2, {HUDPanel::normalLevel, false});
  EXPECT_EQ(levelsWhileAsking, lowered);
  EXPECT_EQ(maskWhileAsking, std::vector<bool>(2, false));
  EXPECT_TRUE(fake.delivered.empty());

  start();
  press(Qt::Key_Escape);  // one frame: no question
  EXPECT_EQ(fake.confirmations, 2);
  EXPECT_FALSE(controller.isActive());
}

TEST_F(ScrollCaptureControllerTest, ProblemsAndTheirWayOut) {
  start();
  // A page that jumped too far: no match, the frame kept for a typed overlap.
  fake.offset = 560;
  controller.addFrame();
  ASSERT_TRUE(runUntil([&] { return !controller.busy(); }));
  ASSERT_TRUE(controller.problem());
  EXPECT_EQ(controller.problem()->kind, Problem::noMatch);
  EXPECT_EQ(controller.problem()->frame, 2);
  // What the command answers with: the warning card's sentence.
  EXPECT_EQ(controller.problemText(),
            QStringLiteral("Frame 2 couldn't be matched reliably. Scroll less between frames, or enter the overlap."));
  auto* field = controller.panel()->findChild<QLineEdit*>(QStringLiteral("scroll.overlap.field"));
  ASSERT_NE(field, nullptr);
  controller.showOverlapField();
  EXPECT_EQ(accessibilityProblems(controller.panel()).join(u'\n').toStdString(), "");
  for (const char* bad : {"0", "600", "12.5", "abc", ""}) {
    field->setText(QString::fromLatin1(bad));
    controller.applyOverlap();
    EXPECT_EQ(controller.note(), QStringLiteral("Enter a whole number of pixels between 1 and 599.")) << bad;
  }
  field->setText(QStringLiteral(" +40 "));
  controller.applyOverlap();
  ASSERT_TRUE(runUntil([&] { return !controller.busy(); }));
  EXPECT_EQ(controller.stitched()->frameBottoms.back(), 1160);
  EXPECT_TRUE(samePicture(controller.stitched()->image, fake.page.copy(0, 0, 400, 1160)));
  EXPECT_EQ(controller.problemText(), QString());

  // Less than a third of overlap: warned, and Retake takes it out again.
  fake.offset = 1000;
  controller.addFrame();
  ASSERT_TRUE(runUntil([&] { return !controller.busy(); }));
  ASSERT_TRUE(controller.problem());
  EXPECT_EQ(controller.problem()->kind, Problem::lowOverlap);
  auto* warning = controller.panel()->findChild<QLabel*>(QStringLiteral("scroll.warning.text"));
  ASSERT_NE(warning, nullptr);
  EXPECT_EQ(warning->text(), QStringLiteral("Frame %1 overlaps less than a third and may be misaligned. Retake this frame "
                                            "or add the next one with Add Frame, or enter the overlap.")
                                 .arg(controller.problem()->frame));
  controller.retake();
  ASSERT_TRUE(runUntil([&] { return !controller.busy(); }));
  EXPECT_FALSE(controller.problem());
  EXPECT_EQ(controller.stitched()->frameBottoms.back(), 1160);
}

// Only the preview of the capture's axis is laid out and read out: the column for vertical pages, the band above the
// frames for horizontal ones, 14 points below the header either way.
TEST_F(ScrollCaptureControllerTest, OnlyThePreviewOfTheAxisIsShown) {
  for (const ScrollAxis axis : {ScrollAxis::vertical, ScrollAxis::horizontal}) {
    controller.start(fake.screen, fake.region, fake.shown().copy(fake.area), std::nullopt, axis);
    QWidget* panel = controller.panel();
    processEventsUntil([&] { return panel->isVisible(); }, std::chrono::seconds(10));
    std::vector<ScrollPreviewView*> previews;
    for (QWidget* child : panel->findChildren<QWidget*>())
      if (auto* preview = dynamic_cast<ScrollPreviewView*>(child)) previews.push_back(preview);
    ASSERT_EQ(previews.size(), 2);
    ScrollPreviewView* column = previews[0]->height() > previews[1]->height() ? previews[0] : previews[1];
    ScrollPreviewView* band = column == previews[0] ? previews[1] : previews[0];
    ScrollPreviewView* shown = axis == ScrollAxis::horizontal ? band : column;
    ScrollPreviewView* hidden = shown == band ? column : band;
    controller.panel()->contentView()->layout()->activate();
    // The chip is the taller part of the header.
    QWidget* chip = nullptr;
    for (QWidget* child : panel->findChildren<QWidget*>())
      if (dynamic_cast<ScrollStatusChip*>(child)) chip = child;
    ASSERT_NE(chip, nullptr);
    const int headerBottom = chip->mapTo(panel, QPoint(0, chip->height())).y();
    EXPECT_EQ(shown->mapTo(panel, QPoint(0, 0)).y() - headerBottom, 14) << int(axis);
    QAccessibleInterface* shownElement = QAccessible::queryAccessibleInterface(shown);
    QAccessibleInterface* hiddenElement = QAccessible::queryAccessibleInterface(hidden);
    EXPECT_EQ(shownElement->role(), QAccessible::Graphic);
    EXPECT_FALSE(shownElement->state().invisible) << int(axis);
    EXPECT_TRUE(hiddenElement->state().invisible) << int(axis);
    EXPECT_EQ(shownElement->text(QAccessible::Name), QStringLiteral("Live preview: 1 frames stitched"));
    controller.cancel();
  }
}

// Quitting during a capture delivers it and answers only once the picture is filed.
TEST_F(ScrollCaptureControllerTest, QuitWaitsUntilTheCaptureIsFiled) {
  std::optional<bool> answer;
  controller.prepareToQuit([&](bool ok) { answer = ok; });
  EXPECT_EQ(answer, true);
  answer.reset();

  start();
  controller.prepareToQuit([&](bool ok) { answer = ok; });
  EXPECT_FALSE(controller.isActive());
  ASSERT_TRUE(processEventsUntil([&] { return bool(fake.pendingFiling); }));
  EXPECT_FALSE(answer);
  fake.pendingFiling();
  EXPECT_EQ(answer, true);
}

TEST_F(ScrollCaptureControllerTest, DoneWhileAFrameIsStitchedDeliversItWithThatFrame) {
  start();
  fake.offset = 300;
  controller.addFrame();
  ASSERT_TRUE(controller.busy());
  controller.finishCapture();
  EXPECT_TRUE(controller.isActive());
  EXPECT_TRUE(controller.isWorking());
  ASSERT_TRUE(processEventsUntil([&] { return !fake.delivered.empty(); }));
  EXPECT_FALSE(controller.isActive());
  EXPECT_EQ(fake.delivered[0].frameCount, 2);
}

TEST_F(ScrollCaptureControllerTest, ANewStartDropsTheRunningCaptureUndelivered) {
  start();
  std::optional<bool> answer;
  fake.offset = 300;
  controller.addFrame();
  controller.prepareToQuit([&](bool ok) { answer = ok; });
  start();
  EXPECT_EQ(answer, true);
  EXPECT_EQ(controller.stitched()->frameCount, 1);
  processEventsUntil([] { return false; }, std::chrono::milliseconds(200));
  EXPECT_TRUE(fake.delivered.empty());
  EXPECT_EQ(controller.stitched()->frameCount, 1);
}

TEST_F(ScrollCaptureControllerTest, DisplayChangeEndsStitching) {
  start();
  fake.screen.frame = QRectF(0, 0, 1024, 768);
  controller.screensChanged();
  ASSERT_TRUE(controller.problem());
  EXPECT_EQ(controller.problem()->kind, Problem::sizeChanged);
  controller.addFrame();
  EXPECT_EQ(fake.grabs, 0);
  controller.finishCapture();
  ASSERT_TRUE(processEventsUntil([&] { return !fake.delivered.empty(); }));
  EXPECT_EQ(fake.delivered[0].frameCount, 1);
}

TEST(ScrollCoveringWindowTest, NamesOnlyAWindowThatReallyCovers) {
  using W = ScrollCaptureController::ListedWindow;
  const QRectF region(100, 100, 400, 400);
  const W page{10, 0, 1, QStringLiteral("Browser"), QRectF(0, 0, 800, 800)};
  struct Case {
    const char* name;
    std::vector<W> windows;
    std::optional<QString> named;
  };
  const std::vector<Case> cases = {
      {"nothing over the page", {page}, std::nullopt},
      {"a chat window over it", {{20, 0, 1, QStringLiteral("Chat"), QRectF(300, 300, 300, 300)}, page}, QStringLiteral("Chat")},
      {"a dock", {{20, 20, 1, QStringLiteral("Panel"), QRectF(0, 0, 800, 200)}, page}, std::nullopt},
      {"our own window", {{99, 0, 1, QStringLiteral("Pictavo"), QRectF(300, 300, 300, 300)}, page}, std::nullopt},
      {"10 x 30 points", {{20, 0, 1, QStringLiteral("Tip"), QRectF(490, 200, 20, 30)}, page}, std::nullopt},
      {"20 x 20 points", {{20, 0, 1, QStringLiteral("Tip"), QRectF(480, 200, 40, 20)}, page}, QStringLiteral("Tip")},
      {"alpha 0.05", {{20, 3, 0.05, QStringLiteral("Ghost"), QRectF(300, 300, 300, 300)}, page}, std::nullopt},
      {"alpha 0.06", {{20, 3, 0.06, QStringLiteral("Ghost"), QRectF(300, 300, 300, 300)}, page}, QStringLiteral("Ghost")},
      {"a floating window over all of it", {{20, 3, 1, QStringLiteral("Float"), QRectF(0, 0, 900, 900)}, page}, std::nullopt},
      {"no page under the area", {{20, 0, 1, QStringLiteral("Chat"), QRectF(300, 300, 300, 300)}}, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ScrollCaptureController::coveringWindow(c.windows, region, 99), c.named) << c.name;
  }
}

TEST(ScrollHUDPlacementTest, BesideTheAreaAndInsideTheScreen) {
  const QRectF visible(0, 30, 1920, 1050);
  struct Case {
    QRectF area;
    QRectF frame;
  };
  for (const Case& c : {Case{QRectF(200, 100, 600, 800), QRectF(824, 100, 340, 620)},
                        Case{QRectF(1400, 100, 500, 300), QRectF(1036, 100, 340, 620)},
                        Case{QRectF(0, 600, 1920, 400), QRectF(1568, 448, 340, 620)}}) {
    EXPECT_EQ(ScrollCaptureController::hudFrame(visible, c.area), c.frame) << c.area.x();
  }
  EXPECT_EQ(ScrollCaptureController::hudFrame(QRectF(0, 0, 800, 300), QRectF(0, 0, 10, 10)).height(), 420);
}

}  // namespace
}  // namespace pictavo
