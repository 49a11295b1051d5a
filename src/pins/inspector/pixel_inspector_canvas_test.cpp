#include "pins/inspector/pixel_inspector_canvas.h"

#include "foundation/settings/app_settings.h"
#include "pins/inspector/centering_clip_view.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPointingDevice>
#include <QPainter>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace pictavo {
namespace {

// Columns coloured by x, rows by y, so every pixel tells where it is.
QImage positionedPicture(QSize size) {
  QImage image(size, QImage::Format_RGB32);
  for (int y = 0; y < size.height(); ++y)
    for (int x = 0; x < size.width(); ++x) image.setPixel(x, y, qRgb(x % 256, y % 256, 40));
  return image;
}

class InspectorCanvasTest : public ::testing::Test {
 protected:
  void make(QSize image, QSize viewport = QSize(400, 300)) {
    canvas = std::make_unique<PixelInspectorCanvas>(positionedPicture(image), settings);
    canvas->resize(viewport);
    canvas->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    canvas->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    canvas->resize(viewport);
    canvas->show();
  }
  void mouse(QEvent::Type type, QPointF canvasPoint, Qt::KeyboardModifiers modifiers = {}) {
    const QPointF at = canvas->toViewport(canvasPoint);
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, at, canvas->viewport()->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      buttons, modifiers);
    QCoreApplication::sendEvent(canvas->viewport(), &event);
  }
  void drag(QPointF from, QPointF to, Qt::KeyboardModifiers modifiers = {}) {
    mouse(QEvent::MouseButtonPress, from);
    mouse(QEvent::MouseMove, to, modifiers);
    mouse(QEvent::MouseButtonRelease, to, modifiers);
  }
  void key(int code, Qt::KeyboardModifiers modifiers = {}) {
    QKeyEvent event(QEvent::KeyPress, code, modifiers);
    QCoreApplication::sendEvent(canvas.get(), &event);
  }
  QImage rendered() {
    QImage shot(canvas->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    canvas->viewport()->render(&shot);
    return shot;
  }

  QTemporaryDir folder;
  UserDefaults defaults{folder.filePath(QStringLiteral("settings.json")).toStdString()};
  AppSettings settings{defaults};
  std::unique_ptr<PixelInspectorCanvas> canvas;
};

TEST_F(InspectorCanvasTest, MagnificationStaysWithinItsLimitsAndKeepsTheAnchoredPoint) {
  make(QSize(1000, 800));
  canvas->setMagnification(100);
  EXPECT_EQ(canvas->magnification(), 32);
  canvas->setMagnification(0.001);
  EXPECT_EQ(canvas->magnification(), 0.05);
  canvas->setMinimumMagnification(0.002);
  canvas->setMagnification(0.001);
  EXPECT_EQ(canvas->magnification(), 0.002);

  canvas->setMagnification(2);
  const QPointF anchor(120, 90);
  const QPointF before = canvas->toCanvas(anchor);
  canvas->setMagnification(8, anchor);
  EXPECT_NEAR(canvas->toCanvas(anchor).x(), before.x(), 1.0 / 8);
  EXPECT_NEAR(canvas->toCanvas(anchor).y(), before.y(), 1.0 / 8);
}

TEST_F(InspectorCanvasTest, CtrlWheelAndPinchZoomAtThePointerAndAPlainWheelScrollsByItsDelta) {
  make(QSize(2000, 2000));
  canvas->setMagnification(1);
  const QPointF pointer(100, 100);
  const QPointF under = canvas->toCanvas(pointer);
  QWheelEvent zoom(pointer, canvas->viewport()->mapToGlobal(pointer), QPoint(), QPoint(0, 120), Qt::NoButton,
                   Qt::ControlModifier, Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(canvas->viewport(), &zoom);
  EXPECT_DOUBLE_EQ(canvas->magnification(), 1.25);
  EXPECT_NEAR(canvas->toCanvas(pointer).x(), under.x(), 1);

  int ended = 0;
  canvas->onMagnifyEnded = [&] { ++ended; };
  const auto pinch = [&](Qt::NativeGestureType type, double value) {
    QNativeGestureEvent event(type, QPointingDevice::primaryPointingDevice(), 2, pointer, pointer,
                              canvas->viewport()->mapToGlobal(pointer), value, QPointF());
    QCoreApplication::sendEvent(canvas->viewport(), &event);
  };
  pinch(Qt::ZoomNativeGesture, 1);
  EXPECT_DOUBLE_EQ(canvas->magnification(), 2.5);
  EXPECT_EQ(ended, 0);
  pinch(Qt::EndNativeGesture, 0);
  EXPECT_EQ(ended, 1);
  canvas->setMagnification(1.25, pointer);

  const QRectF visible = canvas->visibleRect();
  QWheelEvent scroll(pointer, canvas->viewport()->mapToGlobal(pointer), QPoint(-30, -50), QPoint(0, -120), Qt::NoButton,
                     Qt::NoModifier, Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(canvas->viewport(), &scroll);
  // 30 and 50 screen points at 125 %; rows grow downwards, canvas y upwards.
  EXPECT_NEAR(canvas->visibleRect().left() - visible.left(), 30 / 1.25, 0.01);
  EXPECT_NEAR(canvas->visibleRect().top() - visible.top(), -50 / 1.25, 0.01);
}

TEST(InspectorCenteringTest, ASmallPictureStaysCentredAndALargerAxisScrollsAsProposed) {
  const QSizeF picture(300, 200);
  struct Case {
    QRectF proposed;
    QRectF expected;
  } cases[] = {
      {QRectF(0, 0, 600, 500), QRectF(-150, -150, 600, 500)},  // smaller both ways
      {QRectF(40, 0, 100, 500), QRectF(40, -150, 100, 500)},   // wider than the view: x scrolls
      {QRectF(10, 20, 100, 50), QRectF(10, 20, 100, 50)},      // larger both ways
  };
  for (const Case& c : cases) EXPECT_EQ(CenteringClipView::constrainBoundsRect(c.proposed, picture), c.expected);
  EXPECT_EQ(CenteringClipView::constrainBoundsRect(QRectF(1, 2, 3, 4), std::nullopt), QRectF(1, 2, 3, 4));
}

TEST_F(InspectorCanvasTest, ASmallPictureSitsInTheMiddleOfTheViewportAtEveryZoom) {
  make(QSize(300, 200), QSize(800, 600));
  for (double zoom : {0.5, 1.0, 2.0}) {
    canvas->setMagnification(zoom);
    const QPointF centre = canvas->toViewport(QPointF(150, 100));
    EXPECT_NEAR(centre.x(), 400, 1) << zoom;
    EXPECT_NEAR(centre.y(), 300, 1) << zoom;
  }
}

TEST_F(InspectorCanvasTest, HoverOutsideThePictureReadsItsNearestEdgePixel) {
  make(QSize(50, 40));
  std::tuple<int, int, std::optional<PixelColor>> reported;
  canvas->onHover = [&](int x, int y, std::optional<PixelColor> color) { reported = {x, y, color}; };
  canvas->updateHover(QPointF(80, 60));  // beyond the right and the top
  EXPECT_EQ(std::get<0>(reported), 49);
  EXPECT_EQ(std::get<1>(reported), 0);
  EXPECT_EQ(std::get<2>(reported), (PixelColor{49, 0, 40}));
  EXPECT_EQ(canvas->location(), QPointF(49, 39));
  canvas->updateHover(QPointF(10.7, 0.2));  // the bottom row is row 39
  EXPECT_EQ(std::get<1>(reported), 39);
  EXPECT_EQ(std::get<2>(reported), (PixelColor{10, 39, 40}));
}

TEST_F(InspectorCanvasTest, GuidesPullWithinSixPointsAndTheEarliestWithinThreeIsHit) {
  make(QSize(400, 400));
  canvas->addGuide(InspectorGuide::Axis::vertical, 100);
  struct Case {
    double zoom;
    double x;
    double snapped;
  } cases[] = {{1, 103.5, 100}, {2, 103.5, 103.5}, {2, 102.9, 100}, {0.005, 180, 100}};
  for (const Case& c : cases) {
    canvas->setMinimumMagnification(0.002);
    canvas->setMagnification(c.zoom);
    EXPECT_EQ(canvas->snapped(QPointF(c.x, 50)).x(), c.snapped) << c.zoom << " " << c.x;
  }
  canvas->setMagnification(1);
  canvas->addGuide(InspectorGuide::Axis::vertical, 104);
  EXPECT_EQ(canvas->snapped(QPointF(101, 50)).x(), 104);  // both in range: the later wins
  EXPECT_EQ(canvas->guideIndex(QPointF(102, 50)), 0u);    // both within 3: the earlier is moved
  EXPECT_EQ(canvas->guideIndex(QPointF(110, 50)), std::nullopt);
  // Out of the picture: ignored.
  canvas->addGuide(InspectorGuide::Axis::horizontal, 401);
  canvas->addGuide(InspectorGuide::Axis::horizontal, -1);
  EXPECT_EQ(canvas->guides().size(), 2u);
}

TEST_F(InspectorCanvasTest, DraggingMeasuresUpToTheFarEdgeAndShiftKeepsOneAxis) {
  make(QSize(200, 100));
  int changes = 0;
  canvas->onMeasurementsChanged = [&] { ++changes; };
  drag(QPointF(0, 50), QPointF(260, 50));
  ASSERT_EQ(canvas->measurements().size(), 1u);
  EXPECT_EQ(canvas->measurements()[0].measurement.label(), QStringLiteral("200 px"));
  EXPECT_EQ(canvas->measurements()[0].name, QStringLiteral("Width"));

  drag(QPointF(10, 10), QPointF(40, 25), Qt::ShiftModifier);
  ASSERT_EQ(canvas->measurements().size(), 2u);
  EXPECT_EQ(canvas->measurements()[1].measurement.end, QPointF(40, 10));
  EXPECT_EQ(canvas->measurements()[1].measurement.label(), QStringLiteral("30 px"));
  EXPECT_EQ(changes, 2);
}

TEST_F(InspectorCanvasTest, SpansUnderOnePixelAreDroppedAndAnythingWiderIsKept) {
  make(QSize(200, 100));
  canvas->setMagnification(10);
  drag(QPointF(20, 20), QPointF(20.9, 20.5));
  EXPECT_TRUE(canvas->measurements().empty());
  drag(QPointF(20, 20), QPointF(21.2, 20.3));
  ASSERT_EQ(canvas->measurements().size(), 1u);
  EXPECT_EQ(canvas->measurements()[0].measurement.kind(), PixelMeasurement::Kind::horizontal);
  EXPECT_EQ(canvas->measurements()[0].measurement.label(), QStringLiteral("1 px"));
  EXPECT_FALSE(canvas->drawing());
}

TEST_F(InspectorCanvasTest, AGuideDraggedOffThePictureGoesAndOneReleasedInsideLandsOnAWholePixel) {
  make(QSize(200, 100));
  canvas->addGuide(InspectorGuide::Axis::vertical, 50);
  drag(QPointF(50.5, 40), QPointF(70.4, 40));
  ASSERT_EQ(canvas->guides().size(), 1u);
  EXPECT_EQ(canvas->guides()[0].position, 70);
  EXPECT_TRUE(canvas->measurements().empty());
  drag(QPointF(70, 40), QPointF(-10, 40));
  EXPECT_TRUE(canvas->guides().empty());
}

TEST_F(InspectorCanvasTest, KeysCopyRemoveAndMoveTheReadOutOrTheOverlay) {
  make(QSize(200, 100));
  QClipboard* clipboard = QGuiApplication::clipboard();
  canvas->updateHover(QPointF(10, 99));  // pixel (10, 0)
  settings.setColorFormat(1);
  key(Qt::Key_Tab);
  EXPECT_EQ(clipboard->text(), QStringLiteral("rgb(10, 0, 40)"));
  clipboard->clear();
  key(Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_EQ(clipboard->text(), QStringLiteral("rgb(10, 0, 40)"));

  drag(QPointF(0, 10), QPointF(0, 60));
  key(Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(clipboard->text(), QStringLiteral("50 px"));
  key(Qt::Key_Backspace);
  EXPECT_TRUE(canvas->measurements().empty());

  // Return picks only in colour mode.
  key(Qt::Key_Return);
  EXPECT_TRUE(settings.recentColors().isEmpty());

  canvas->updateHover(QPointF(20, 20));
  key(Qt::Key_Right, Qt::ShiftModifier);
  key(Qt::Key_Up);
  EXPECT_EQ(canvas->location(), QPointF(30, 21));

  canvas->setMode(InspectorMode::compare);
  canvas->setOverlay(positionedPicture(QSize(200, 100)));
  key(Qt::Key_Left, Qt::ControlModifier);
  key(Qt::Key_Down, Qt::ShiftModifier);
  EXPECT_EQ(canvas->overlayOffset(), QPointF(-1, 10));
  EXPECT_EQ(canvas->location(), QPointF(30, 21));
}

TEST_F(InspectorCanvasTest, PickingInColourModeRemembersCopiesAndReportsTheColour) {
  make(QSize(200, 100));
  canvas->setMode(InspectorMode::color);
  std::optional<PixelColor> picked;
  canvas->onColorPicked = [&](PixelColor color) { picked = color; };
  mouse(QEvent::MouseButtonPress, QPointF(12.5, 99.5));  // pixel (12, 0)
  mouse(QEvent::MouseButtonRelease, QPointF(12.5, 99.5));
  EXPECT_EQ(picked, (PixelColor{12, 0, 40}));
  EXPECT_EQ(settings.recentColors(), QStringList{QStringLiteral("#0C0028")});
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("#0C0028"));
  EXPECT_TRUE(canvas->measurements().empty());
}

TEST_F(InspectorCanvasTest, DraggingTheOverlayMovesItByWholePixelsWithYDown) {
  make(QSize(200, 100));
  canvas->setMode(InspectorMode::compare);
  canvas->setOverlay(positionedPicture(QSize(100, 50)));
  drag(QPointF(50, 50), QPointF(62.4, 40.6));
  EXPECT_EQ(canvas->overlayOffset(), QPointF(12, 9));
}

TEST_F(InspectorCanvasTest, TheGridShowsFrom400PercentButNotAt300) {
  QImage white(40, 40, QImage::Format_RGB32);
  white.fill(Qt::white);
  canvas = std::make_unique<PixelInspectorCanvas>(white, settings);
  canvas->resize(100, 100);
  canvas->show();
  const auto darkest = [&] {
    const QImage shot = rendered();
    int least = 255;
    for (int x = 0; x < 100; ++x) least = std::min(least, qRed(shot.pixel(x, 50)));
    return least;
  };
  canvas->setMagnification(3);
  EXPECT_EQ(darkest(), 255);
  canvas->setMagnification(4);
  EXPECT_LT(darkest(), 250);
}

TEST_F(InspectorCanvasTest, AnIdenticalOverlayInDifferenceModeDrawsBlackWhateverTheOpacity) {
  make(QSize(100, 60), QSize(100, 60));
  canvas->setOverlay(positionedPicture(QSize(100, 60)));
  canvas->setOverlayDifference(true);
  canvas->setOverlayOpacity(0.2);
  const QImage shot = rendered();
  for (QPoint p : {QPoint(5, 5), QPoint(50, 30), QPoint(95, 55)}) EXPECT_EQ(shot.pixel(p) & 0xFFFFFF, 0u) << p.x();
  canvas->setOverlayDifference(false);
  EXPECT_NE(rendered().pixel(50, 30) & 0xFFFFFF, 0u);
}

TEST_F(InspectorCanvasTest, LabelsStayInsideThePictureNextToTheirLine) {
  make(QSize(200, 100));
  const double text = 40;  // pill 56 × 24
  struct Case {
    const char* name;
    PixelMeasurement measurement;
    QRectF expected;  // canvas units, y up
  } cases[] = {
      {"horizontal in the middle: under the line", {QPointF(50, 60), QPointF(150, 60)}, QRectF(72, 23, 56, 24)},
      {"horizontal along the bottom: above the line", {QPointF(50, 5), QPointF(150, 5)}, QRectF(72, 18, 56, 24)},
      {"horizontal at the left edge: moved in", {QPointF(0, 60), QPointF(20, 60)}, QRectF(0, 23, 56, 24)},
      {"vertical at the right edge: on the left", {QPointF(195, 10), QPointF(195, 90)}, QRectF(126, 38, 56, 24)},
      {"box near the bottom: above it", {QPointF(60, 2), QPointF(140, 20)}, QRectF(72, 24, 56, 24)},
  };
  for (const Case& c : cases) EXPECT_EQ(canvas->labelRect(c.measurement, text), c.expected) << c.name;
}

}  // namespace
}  // namespace pictavo
