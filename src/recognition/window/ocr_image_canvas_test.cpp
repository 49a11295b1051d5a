#include "recognition/window/ocr_image_canvas.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace pictavo {
namespace {

// A canvas whose visible area is 1072 × 600 points.
struct Canvas {
  OCRImageCanvas view;
  explicit Canvas(QSize image) {
    view.resize(1072 + 48, 600 + 56);
    QImage picture(image, QImage::Format_RGB32);
    picture.fill(Qt::white);
    view.setImage(picture);
  }
};

TEST(OCRImageCanvasTest, SpaceCopiesOnlyWithoutModifiersOrCapsLockAndArrowsMoveWithAny) {
  constexpr quint32 lockMask = 1u << 1;  // X11's Caps Lock bit
  const struct {
    int key;
    Qt::KeyboardModifiers modifiers;
    quint32 native;
    int copies;
    int moved;
  } rows[] = {
      {Qt::Key_Space, Qt::NoModifier, 0, 1, 0},
      {Qt::Key_Space, Qt::ShiftModifier, 0, 0, 0},
      {Qt::Key_Space, Qt::NoModifier, lockMask, 0, 0},
      {Qt::Key_Down, Qt::ShiftModifier, 0, 0, +1},
      {Qt::Key_Up, Qt::NoModifier, lockMask, 0, -1},
  };
  for (const auto& row : rows) {
    OCRImageCanvas canvas;
    int copies = 0, moved = 0;
    canvas.onCopySelection = [&] { ++copies; };
    canvas.onMoveSelection = [&](int step) { moved += step; };
    QKeyEvent press(QEvent::KeyPress, row.key, row.modifiers, 0, 0, row.native,
                    row.key == Qt::Key_Space ? QStringLiteral(" ") : QString());
    QCoreApplication::sendEvent(&canvas, &press);
    EXPECT_EQ(copies, row.copies) << row.key << " " << row.native;
    EXPECT_EQ(moved, row.moved) << row.key;
  }
}

TEST(OCRImageCanvasTest, AScreenReaderFindsAnImageWithItsName) {
  OCRImageCanvas canvas;
  QAccessibleInterface* element = QAccessible::queryAccessibleInterface(&canvas);
  EXPECT_EQ(element->role(), QAccessible::Graphic);
  EXPECT_EQ(element->text(QAccessible::Name), QStringLiteral("Screenshot with recognized text blocks"));
}

TEST(OCRImageCanvasTest, TallNarrowImagesScrollAtTheVisibleWidthOthersAreFitted) {
  struct Case {
    QSize image;
    bool scrolls;
    QRectF drawn;
  };
  const Case cases[] = {
      // 30 points wide when fitted, 16000 tall at the capped scale of 2: top edge on the visible top.
      {{400, 8000}, true, {160, 28, 800, 16000}},
      {{4000, 3000}, false, {160, 28, 800, 600}},
      // Small images are shown at twice their size, never larger.
      {{100, 50}, false, {460, 278, 200, 100}},
      // Narrow but short at full width: fitted.
      {{100, 250}, false, {460, 78, 200, 500}},
  };
  for (const Case& c : cases) {
    Canvas canvas(c.image);
    EXPECT_EQ(canvas.view.isScrollable(), c.scrolls) << c.image.width() << "×" << c.image.height();
    EXPECT_EQ(canvas.view.imageRect(), c.drawn) << c.image.width() << "×" << c.image.height();
  }
}

TEST(OCRImageCanvasTest, TheWheelScrollsOnlyAScrollingImageAndStopsAtItsEnds) {
  Canvas tall({400, 8000});
  auto wheel = [](OCRImageCanvas& view, int notches) {
    QWheelEvent event(QPointF(500, 300), QPointF(500, 300), QPoint(), QPoint(0, notches * 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&view, &event);
    return event.isAccepted();
  };
  EXPECT_TRUE(wheel(tall.view, -3));  // towards the bottom, 16 points a line
  EXPECT_EQ(tall.view.scrollOffset(), 48);
  EXPECT_EQ(tall.view.imageRect().top(), 28 - 48);
  wheel(tall.view, 10);
  EXPECT_EQ(tall.view.scrollOffset(), 0);
  wheel(tall.view, -2000);
  EXPECT_EQ(tall.view.scrollOffset(), 16000 - 600);
  EXPECT_EQ(tall.view.imageRect().bottom(), tall.view.visibleArea().bottom());

  Canvas wide({4000, 3000});
  EXPECT_FALSE(wheel(wide.view, -3));
  EXPECT_EQ(wide.view.scrollOffset(), 0);
}

TEST(OCRImageCanvasTest, SelectingABlockOutOfViewCentresItAsFarAsTheImageAllows) {
  Canvas canvas({400, 8000});
  // Boxes count from the bottom: the first is near the middle of the image, the second at its very bottom,
  // the third near the top and so already visible.
  canvas.view.setBlocks({{QStringLiteral("a"), {0.1, 0.5, 0.5, 0.01}, {}},
                         {QStringLiteral("b"), {0.1, 0.0, 0.5, 0.005}, {}},
                         {QStringLiteral("c"), {0.1, 0.99, 0.5, 0.005}, {}}});
  canvas.view.setSelectedBlock(2);
  EXPECT_EQ(canvas.view.scrollOffset(), 0);
  canvas.view.setSelectedBlock(0);
  EXPECT_DOUBLE_EQ(canvas.view.viewRect(canvas.view.blocks()[0].box).center().y(), canvas.view.visibleArea().center().y());
  canvas.view.setSelectedBlock(1);
  EXPECT_EQ(canvas.view.scrollOffset(), 16000 - 600);
  EXPECT_EQ(canvas.view.imageRect().bottom(), canvas.view.visibleArea().bottom());
}

TEST(OCRImageCanvasTest, ClicksSelectTheTopmostBlockUnderThePointerAndNothingElse) {
  Canvas canvas({4000, 3000});  // drawn at (160, 28), 800 × 600
  canvas.view.setBlocks({{QStringLiteral("under"), {0.0, 0.5, 0.5, 0.5}, {}},
                         {QStringLiteral("over"), {0.25, 0.25, 0.5, 0.5}, {}}});
  std::vector<int> clicked;
  canvas.view.onSelectBlock = [&](int i) { clicked.push_back(i); };
  auto click = [&](QPointF at) {
    QMouseEvent event(QEvent::MouseButtonPress, at, at, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&canvas.view, &event);
  };
  click({160 + 100, 28 + 100});  // only the first block
  click({160 + 300, 28 + 250});  // both: the later one is drawn on top
  click({160 + 780, 28 + 20});   // the image, outside every block
  click({160 - 3, 28 + 100});    // within the 4-point margin of the first
  EXPECT_EQ(clicked, (std::vector<int>{0, 1, 0}));
}

TEST(OCRImageCanvasTest, LargeImagesAreDrawnThroughACopyAtThePixelSize) {
  Canvas canvas({4000, 3000});
  (void)canvas.view.grab();
  // Without a window the backing scale is 2: 800 × 600 points are 1600 × 1200 pixels.
  EXPECT_EQ(canvas.view.cachedPixelSize(), QSize(1600, 1200));
  canvas.view.setImage(QImage(10, 10, QImage::Format_RGB32));
  EXPECT_TRUE(canvas.view.cachedPixelSize().isEmpty());
}

}  // namespace
}  // namespace pictavo
