#include "capture/overlay/testing/rendered_view.h"
#include "capture/overlay/views/overlay_selection_frame.h"
#include "foundation/theme/theme.h"
#include "foundation/widgets/motion/animations.h"
#include "platform/testing/event_loop.h"

#include <QImage>
#include <QWindow>

#include <gtest/gtest.h>

namespace pictavo {
namespace {

using Shape = OverlaySelectionFrame::Shape;

// Paints the frame where it shows, once its window is on screen.
void paintShown(QWidget& window, OverlaySelectionFrame& frame) {
  ASSERT_TRUE(processEventsUntil([&] { return window.windowHandle() && window.windowHandle()->isExposed(); }));
  frame.repaint();
}

TEST(OverlaySelectionFrameTest, DimsEverythingOutsideTheShapeByTheEvenOddRule) {
  OverlaySelectionFrame frame;
  frame.resize(200, 100);
  QImage image = testing::renderedView(frame, Qt::white);
  EXPECT_NEAR(image.pixelColor(100, 50).red(), 140, 2) << "no shape: all dimmed at 45 % black";

  frame.setShape(Shape{QRectF(50, 20, 100, 60), false, 0, true}, true, false);
  image = testing::renderedView(frame, Qt::white);
  EXPECT_EQ(image.pixelColor(100, 50), QColor(Qt::white)) << "the hole is clear";
  EXPECT_NEAR(image.pixelColor(10, 10).red(), 140, 2);
  EXPECT_EQ(image.pixelColor(48, 35), Theme::accent().resolve({})) << "a selection's border lies just outside";
  EXPECT_EQ(image.pixelColor(50, 20), QColor(Qt::white)) << "the corner handle is white inside";

  frame.setShape(Shape{QRectF(50, 20, 100, 60), false, 0, true}, false, false);
  EXPECT_NEAR(testing::renderedView(frame, Qt::white).pixelColor(10, 10).red(), 255, 1) << "dims off: only the border and handles";

  frame.setShape(std::nullopt, false, false);
  EXPECT_EQ(testing::renderedView(frame, Qt::white).pixelColor(100, 50), QColor(Qt::white));
  EXPECT_TRUE(frame.testAttribute(Qt::WA_TransparentForMouseEvents));
}

TEST(OverlaySelectionFrameTest, RoundedRectanglesClampTheirRadius) {
  struct Case {
    QRectF rect;
    double radius;
    double expectedRadius;
  };
  const Case cases[] = {{QRectF(0, 0, 100, 40), 8, 8}, {QRectF(0, 0, 100, 40), 50, 20}, {QRectF(0, 0, 10, 40), 9, 5},
                        {QRectF(0, 0, 100, 40), -3, 0}};
  for (const Case& c : cases) {
    QPainterPath path;
    OverlaySelectionFrame::addRoundedRect(c.rect, c.radius, path);
    EXPECT_DOUBLE_EQ(path.elementAt(0).x, c.rect.left() + c.expectedRadius);
  }
}

TEST(OverlaySelectionFrameTest, HighlightBorderLiesInsideWithOnePointLessRadius) {
  OverlaySelectionFrame frame;
  frame.resize(300, 300);
  frame.setShape(Shape{QRectF(10, 10, 100, 80), true, 0.5, false}, true, false);
  const auto paths = frame.paths();
  ASSERT_TRUE(paths.border.has_value());
  EXPECT_FALSE(paths.handles.has_value());
  EXPECT_EQ(paths.border->boundingRect(), QRectF(11, 11, 98, 78));
  EXPECT_DOUBLE_EQ(paths.border->elementAt(0).x, 11) << "radius 0.5 - 1 clamps to 0";
  frame.setShape(Shape{QRectF(10, 10, 100, 80), false, 0, false}, true, false);
  EXPECT_EQ(frame.paths().border->boundingRect(), QRectF(9, 9, 102, 82));
}

// A frame shown in a window and painted there, where animations run.
struct ShownFrame : ::testing::Test {
  QWidget window;
  OverlaySelectionFrame* frame = new OverlaySelectionFrame(&window);
  void SetUp() override {
    window.resize(300, 200);
    frame->resize(300, 200);
    window.show();
    paintShown(window, *frame);
  }
  void TearDown() override { SystemAppearance::setCurrent(SystemAppearance{}); }
};

TEST_F(ShownFrame, AnimatedChangesMorphFromTheShownPaths) {
  frame->setShape(Shape{QRectF(10, 10, 50, 50), false, 0, true}, true, false);
  EXPECT_EQ(Animations::find(frame, "overlay.morph"), nullptr);
  frame->setShape(Shape{QRectF(100, 100, 80, 60), false, 0, true}, true, true);
  ASSERT_NE(Animations::find(frame, "overlay.morph"), nullptr);
  EXPECT_EQ(frame->shownPaths().border->boundingRect(), QRectF(9, 9, 52, 52)) << "starts where it was";
  EXPECT_EQ(frame->paths().border->boundingRect(), QRectF(99, 99, 82, 62));

  // The same shape and dims again change nothing and start nothing.
  Animations::remove(frame, "overlay.morph");
  frame->setShape(Shape{QRectF(100, 100, 80, 60), false, 0, true}, true, true);
  EXPECT_EQ(Animations::find(frame, "overlay.morph"), nullptr);

  // Appearing from none does not morph: it cross-fades.
  frame->setShape(std::nullopt, true, false);
  frame->setShape(Shape{QRectF(10, 10, 50, 50), false, 0, true}, true, true);
  EXPECT_EQ(Animations::find(frame, "overlay.morph"), nullptr);
  EXPECT_NE(Animations::find(frame, "rec.crossFade"), nullptr);
}

// A screen-sized frame about to show for the first time: its old look was never on screen, so its first shape
// shows at once, with no picture of the old look to fade from.
TEST(OverlaySelectionFrameTest, AFrameNotYetPaintedTakesItsFirstShapeWithoutACrossFade) {
  for (const bool reduced : {false, true}) {
    SCOPED_TRACE(reduced);
    SystemAppearance::setCurrent(SystemAppearance{.reduceMotion = reduced});
    QWidget window;
    auto* frame = new OverlaySelectionFrame(&window);
    window.resize(300, 200);
    frame->resize(300, 200);
    window.show();
    frame->setShape(Shape{QRectF(10, 10, 50, 50), true, 8, false}, true, true);
    EXPECT_EQ(Animations::find(frame, "rec.crossFade"), nullptr);
    EXPECT_EQ(frame->paths().border->boundingRect(), QRectF(11, 11, 48, 48));
    // Once painted, a change fades from what was seen.
    paintShown(window, *frame);
    frame->setShape(std::nullopt, true, true);
    EXPECT_NE(Animations::find(frame, "rec.crossFade"), nullptr);
  }
  SystemAppearance::setCurrent(SystemAppearance{});
}

TEST_F(ShownFrame, ReducedMotionJumpsAndCrossFades) {
  SystemAppearance::setCurrent(SystemAppearance{.reduceMotion = true});
  frame->setShape(Shape{QRectF(10, 10, 50, 50), false, 0, true}, true, false);
  frame->setShape(Shape{QRectF(100, 100, 80, 60), false, 0, true}, true, true);
  EXPECT_EQ(Animations::find(frame, "overlay.morph"), nullptr);
  EXPECT_NE(Animations::find(frame, "rec.crossFade"), nullptr);
  EXPECT_EQ(frame->shownPaths().border->boundingRect(), QRectF(99, 99, 82, 62));
}

}  // namespace
}  // namespace pictavo
