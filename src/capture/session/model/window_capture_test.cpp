#include "capture/session/model/window_capture.h"

#include <QPainter>
#include <QPainterPath>

#include <functional>

#include <gtest/gtest.h>

namespace pictavo {
namespace {

// A synthetic shadowed window: a translucent shadow filling the image and an opaque body inside it.
QImage shadowedWindow(QSize image, QRect body, double radius = 0) {
  QImage picture(image, QImage::Format_ARGB32_Premultiplied);
  picture.fill(QColor(0, 0, 0, 90));
  QPainter painter(&picture);
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  QPainterPath path;
  path.addRoundedRect(QRectF(body), radius, radius);
  painter.fillPath(path, QColor(240, 240, 240));
  return picture;
}

TEST(WindowCaptureTest, FindsBodiesAndCornerRadii) {
  QImage opaque(800, 600, QImage::Format_RGB32);
  opaque.fill(Qt::gray);
  EXPECT_EQ(WindowCapture::shape(opaque), (WindowCapture::Shape{QRect(0, 0, 800, 600), 0}));

  QImage clear(400, 300, QImage::Format_ARGB32);
  clear.fill(Qt::transparent);
  EXPECT_FALSE(WindowCapture::shape(clear));
  EXPECT_FALSE(WindowCapture::shape(QImage(2, 500, QImage::Format_RGB32)));

  // A body whose top-left corner meets the diagonal 3 pixels in, the others less.
  QImage cornered = shadowedWindow(QSize(200, 150), QRect(20, 10, 160, 120));
  for (int i = 0; i < 3; ++i) cornered.setPixelColor(20 + i, 10 + i, QColor(0, 0, 0, 90));
  const auto found = WindowCapture::shape(cornered);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->body, QRect(20, 10, 160, 120));
  EXPECT_NEAR(found->radius, 10.24, 0.01);

  const auto rounded = WindowCapture::shape(shadowedWindow(QSize(300, 200), QRect(40, 20, 220, 150), 20));
  ASSERT_TRUE(rounded);
  EXPECT_EQ(rounded->body, QRect(40, 20, 220, 150));
  EXPECT_NEAR(rounded->radius, 20, 4);  // pixel steps of a drawn curve
}

TEST(WindowCaptureTest, PlansTheShadowedGrab) {
  using namespace WindowCaptureGeometry;
  struct Row {
    const char* what;
    QSize image;
    QRect body;
    QSize window;
    ShadowPlan plan;
  };
  const Row rows[] = {
      {"fully opaque", {800, 600}, {0, 0, 800, 600}, {800, 600}, Whole{}},
      {"two pixels of margin", {1002, 702}, {1, 1, 1000, 700}, {1000, 700}, Whole{}},
      {"three pixels wider", {1003, 702}, {1, 1, 1000, 700}, {1000, 700}, CaptureAt{{1003, 702}}},
      {"body inside the grab", {1000, 700}, {50, 40, 900, 620}, {1000, 700}, CaptureAt{{1111, 790}}},
      {"a body far too narrow", {1000, 700}, {350, 0, 300, 700}, {1000, 700}, Unknown{}},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(WindowCapture::shadowPlan(shadowedWindow(row.image, row.body), row.window), row.plan) << row.what;
  }
  QImage clear(400, 300, QImage::Format_ARGB32);
  clear.fill(Qt::transparent);
  EXPECT_EQ(WindowCapture::shadowPlan(clear, {400, 300}), ShadowPlan{Unknown{}});
}

TEST(WindowCaptureTest, BodyRectAcceptsTwoPixelsEachWay) {
  EXPECT_TRUE(WindowCapture::bodyRect(shadowedWindow({1100, 800}, {40, 40, 1002, 698}), {1000, 700}));
  EXPECT_FALSE(WindowCapture::bodyRect(shadowedWindow({1100, 800}, {40, 40, 1003, 700}), {1000, 700}));
}

TEST(WindowCaptureTest, ShadowInPointsFromTheBottomLeft) {
  const WindowCapture::Shape shape{QRect(100, 60, 1000, 800), 20};
  EXPECT_EQ(WindowCapture::windowShadow(shape, 1000, 2), (WindowShadow{QRectF(50, 70, 500, 400), 10, true}));
}

TEST(WindowCaptureTest, InstalledIntoWindowCapture) {
  WindowCapture::install();
  const QImage grab = shadowedWindow({1100, 800}, {50, 40, 1000, 700});
  EXPECT_EQ(WindowCaptureGeometry::bodyRect(grab, {1000, 700}), WindowCapture::bodyRect(grab, {1000, 700}));
  EXPECT_EQ(WindowCaptureGeometry::shadowPlan(grab, {1000, 700}), WindowCapture::shadowPlan(grab, {1000, 700}));
  EXPECT_TRUE(WindowCaptureGeometry::bodyRect(grab, {1000, 700}));
}

}  // namespace
}  // namespace pictavo

namespace pictavo {
namespace {

CaptureSelection annotatedWindowSelection() {
  CaptureSelection selection;
  selection.logicalSize = QSizeF(500, 400);
  selection.title = QStringLiteral("Notes");
  selection.kind = CaptureKind::area;
  selection.annotations = {AnnotationItem(AnnotationTool::rectangle, RgbaColor{1, 0, 0, 1}, StrokeSize::small,
                                          QPointF(10, 20), QPointF(30, 40))};
  return selection;
}

TEST(WindowCaptureRefitTest, MovesAnnotationsOntoTheBody) {
  const CaptureSelection selection = annotatedWindowSelection();
  const auto plain = WindowCapture::refit(selection, shadowedWindow({1000, 800}, {0, 0, 1000, 800}), {}, 2);
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->kind, CaptureKind::window);
  EXPECT_EQ(plain->annotations[0].startPoint, QPointF(10, 20));
  EXPECT_EQ(plain->title, QStringLiteral("Notes"));
  EXPECT_FALSE(plain->windowShadow);

  const QImage shadowed = shadowedWindow({1200, 1000}, {100, 60, 1000, 800});
  const auto found = WindowCapture::refit(selection, shadowed, std::nullopt, 2);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->annotations[0].startPoint, QPointF(60, 90));  // moved by (50, 70) points
  EXPECT_EQ(found->logicalSize, QSizeF(600, 500));
  EXPECT_FALSE(found->windowShadow);  // a shape found here moves, but records no shadow

  const WindowCapture::Shape shape{QRect(100, 60, 1000, 800), 20};
  const auto given = WindowCapture::refit(selection, shadowed, shape, 2);
  ASSERT_TRUE(given);
  EXPECT_EQ(given->windowShadow, (WindowShadow{QRectF(50, 70, 500, 400), 10, true}));
}

TEST(WindowCaptureRefitTest, GivesUpOnlyWhenSomethingCannotBePlaced) {
  QImage clear(1200, 1000, QImage::Format_ARGB32);
  clear.fill(Qt::transparent);
  EXPECT_FALSE(WindowCapture::refit(annotatedWindowSelection(), clear, std::nullopt, 2));
  CaptureSelection bare = annotatedWindowSelection();
  bare.annotations.clear();
  const auto image = WindowCapture::refit(bare, clear, std::nullopt, 2);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->logicalSize, QSizeF(600, 500));
  bare.cursor = CursorSnapshot{QImage(), QRectF(1, 1, 10, 10)};
  EXPECT_FALSE(WindowCapture::refit(bare, clear, std::nullopt, 2));
  EXPECT_FALSE(WindowCapture::refit(bare, clear, std::nullopt, 0));
}

// A window as the overlay froze it: a blue title bar over white text lines.
QImage seenWindow() {
  QImage picture(400, 300, QImage::Format_RGB32);
  picture.fill(Qt::white);
  QPainter painter(&picture);
  painter.fillRect(QRect(0, 0, 400, 24), QColor(47, 111, 208));
  for (int y = 40; y < 280; y += 16) painter.fillRect(QRect(10, y, 300, 8), QColor(30, 30, 30));
  return picture;
}

TEST(WindowCaptureTest, ALiveGrabLooksAsSeenUntilItsBarsChange) {
  const QImage seen = seenWindow();
  const struct {
    const char* name;
    std::function<QImage()> live;
    bool alike;
  } cases[] = {
      {"the same pixels", [&] { return seen; }, true},
      {"the same pixels with alpha", [&] { return seen.convertToFormat(QImage::Format_ARGB32_Premultiplied); }, true},
      {"a caret blinked", [&] {
         QImage live = seen;
         QPainter(&live).fillRect(QRect(312, 40, 2, 16), Qt::black);
         return live;
       }, true},
      {"the title bar went grey", [&] {
         QImage live = seen;
         QPainter(&live).fillRect(QRect(0, 0, 400, 24), QColor(228, 228, 228));
         return live;
       }, false},
      {"a third of the title bar went grey", [&] {
         QImage live = seen;
         QPainter(&live).fillRect(QRect(0, 0, 133, 24), QColor(228, 228, 228));
         return live;
       }, false},
      {"one row taller", [&] { return seen.copy(0, 0, 400, 301); }, false},
      {"nothing", [] { return QImage(); }, false},
  };
  for (const auto& c : cases) EXPECT_EQ(WindowCapture::looksAsSeen(c.live(), seen), c.alike) << c.name;
}

}  // namespace
}  // namespace pictavo
