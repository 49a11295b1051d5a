#include "phone/phone_compact_geometry.h"

#include <gtest/gtest.h>

namespace pictavo::testing {
namespace {

using namespace PhoneCompactGeometry;
const QRectF screen(0, 0, 1920, 1080);

TEST(PhoneCompactGeometry, RefitKeepsTheAreaAndCentre) {
  const QRectF refitted = refit(QRectF(500, 100, 400, 800), 1, screen);
  EXPECT_EQ(refitted.size(), QSizeF(566, 566));
  EXPECT_EQ(refitted.center(), QPointF(700, 500));
}

TEST(PhoneCompactGeometry, FitKeepsAMinimumSideUnlessTheScreenIsSmaller) {
  EXPECT_EQ(fit(QSizeF(100, 200), 0.5, screen), QSizeF(220, 440));
  EXPECT_EQ(fit(QSizeF(100, 200), 0.5, QRectF(0, 0, 400, 200)), QSizeF(100, 200));
  EXPECT_EQ(fit(QSizeF(1000, 2000), 0.5, screen), QSizeF(540, 1080));
}

TEST(PhoneCompactGeometry, SnapsEdgesCloserThanTwelvePoints) {
  struct Case {
    QRectF rect;
    QRectF snapped;
  };
  const Case cases[] = {
      {QRectF(11, 300, 200, 400), QRectF(0, 300, 200, 400)},
      {QRectF(12, 300, 200, 400), QRectF(12, 300, 200, 400)},
      {QRectF(1709, 669, 200, 400), QRectF(1720, 680, 200, 400)},
  };
  for (const Case& c : cases) EXPECT_EQ(snap(c.rect, screen), c.snapped);
}

TEST(PhoneCompactGeometry, CornersAndResizing) {
  const QRectF bounds(0, 0, 300, 600);
  EXPECT_EQ(corner(QPointF(10, 10), bounds), Corner::topLeft);
  EXPECT_EQ(corner(QPointF(150, 10), bounds), std::nullopt);
  EXPECT_EQ(corner(QPointF(295, 595), bounds), Corner::bottomRight);
  // Dragging the bottom-right corner out doubles the window; the top-left corner stays.
  EXPECT_EQ(resize(Corner::bottomRight, QRectF(100, 100, 300, 400), QPointF(300, 0), screen),
            QRectF(100, 100, 600, 800));
  // Past the opposite corner the window shrinks to its minimum, anchored at its bottom-right corner.
  EXPECT_EQ(resize(Corner::topLeft, QRectF(100, 100, 300, 600), QPointF(900, 900), screen), QRectF(180, 260, 220, 440));
  EXPECT_EQ(outerSize(QSizeF(306, 612), false), QSizeF(306, 612));
  EXPECT_EQ(outerSize(QSizeF(306, 612), true), QSizeF(330, 636));
}

}  // namespace
}  // namespace pictavo::testing
