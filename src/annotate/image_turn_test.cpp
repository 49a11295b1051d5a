#include "annotate/image_turn.h"

#include <gtest/gtest.h>

namespace pictavo {
namespace {

TEST(ImageTurn, PointsAndRects) {
  const QSizeF size(100, 50);
  EXPECT_EQ(ImageTurns::turnedPoint(ImageTurn::left, {10, 20}, size), QPointF(30, 10));
  EXPECT_EQ(ImageTurns::turnedPoint(ImageTurn::right, {10, 20}, size), QPointF(20, 90));
  EXPECT_EQ(ImageTurns::turnedPoint(ImageTurn::horizontal, {10, 20}, size), QPointF(90, 20));
  EXPECT_EQ(ImageTurns::turnedPoint(ImageTurn::vertical, {10, 20}, size), QPointF(10, 30));
  EXPECT_EQ(ImageTurns::turnedRect(ImageTurn::left, {10, 20, 30, 5}, size), QRectF(25, 10, 5, 30));

  QRectF r(10, 20, 30, 5);
  QSizeF s = size;
  for (int i = 0; i < 4; ++i) {
    r = ImageTurns::turnedRect(ImageTurn::left, r, s);
    s = ImageTurns::turnedSize(ImageTurn::left, s);
  }
  EXPECT_EQ(r, QRectF(10, 20, 30, 5));
}

// The pixels must move the way the y-up point mapping says: a pixel's centre maps onto the turned pixel's centre.
TEST(ImageTurn, PixelsFollowThePointMapping) {
  QImage image(3, 2, QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) image.setPixel(x, y, qRgb(x * 80, y * 80, 7));
  for (ImageTurn turn : allCases<ImageTurn>()) {
    auto turned = ImageTurns::apply(turn, image);
    ASSERT_TRUE(turned);
    const QSizeF after = ImageTurns::turnedSize(turn, QSizeF(3, 2));
    ASSERT_EQ(turned->size(), after.toSize());
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 3; ++x) {
        // Row y counts from the top; the y-up centre is (x + 0.5, H - y - 0.5).
        const QPointF p = ImageTurns::turnedPoint(turn, QPointF(x + 0.5, 2 - y - 0.5), QSizeF(3, 2));
        const int tx = int(p.x()), ty = int(after.height() - p.y());
        EXPECT_EQ(turned->pixel(tx, ty), image.pixel(x, y)) << int(turn) << " " << x << "," << y;
      }
  }
}

TEST(ImageTurn, DeepImagesStayDeep) {
  QImage deep(5, 3, QImage::Format_RGBA64);
  deep.fill(Qt::green);
  auto turned = ImageTurns::apply(ImageTurn::right, deep);
  ASSERT_TRUE(turned);
  EXPECT_EQ(turned->depth(), 64);
  EXPECT_EQ(turned->size(), QSize(3, 5));
}

}  // namespace
}  // namespace pictavo
