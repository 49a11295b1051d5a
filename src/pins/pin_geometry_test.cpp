#include "pins/pin_geometry.h"

#include <gtest/gtest.h>

#include <cmath>

namespace pictavo {
namespace {

TEST(PinGeometryTest, ZoomStepsCountAZoomWithinAThousandthAsStandingOnTheStep) {
  struct Row {
    double zoom, up, down;
  };
  for (const Row& row : {Row{0.9, 1, 0.75}, Row{1.0004, 1.25, 0.75}, Row{1, 1.25, 0.75}, Row{4, 4, 3},
                         Row{0.25, 0.33, 0.25}, Row{0.1, 0.25, 0.25}, Row{3.9995, 4, 3}, Row{0.67, 0.75, 0.5}}) {
    EXPECT_DOUBLE_EQ(PinGeometry::nextStepUp(row.zoom), row.up) << row.zoom;
    EXPECT_DOUBLE_EQ(PinGeometry::nextStepDown(row.zoom), row.down) << row.zoom;
  }
}

TEST(PinGeometryTest, ZoomIsClampedAndNotANumberBecomesTheSmallest) {
  EXPECT_EQ(PinGeometry::clampZoom(5), 4);
  EXPECT_EQ(PinGeometry::clampZoom(0.1), 0.25);
  EXPECT_EQ(PinGeometry::clampZoom(std::nan("")), 0.25);
  EXPECT_EQ(PinGeometry::clampZoom(1.7), 1.7);
}

TEST(PinGeometryTest, ZoomKeepsTheAnchorInPlaceAndComputesFromTheOriginalSize) {
  // Qt's y grows downwards: the anchor sits 25 points below the top of a 100 point high pin.
  const QRectF frame(100, 100, 200, 100);
  EXPECT_EQ(PinGeometry::zoomedFrame({200, 100}, frame, 2, QPointF(150, 125)), QRectF(50, 75, 400, 200));
  EXPECT_EQ(PinGeometry::zoomedFrame({200, 100}, frame, 2, std::nullopt), QRectF(0, 50, 400, 200));
  // Repeated steps do not accumulate rounding: the size always comes from the original.
  QRectF stepped = frame;
  for (int i = 0; i < 10; ++i) stepped = PinGeometry::zoomedFrame({200, 100}, stepped, std::pow(1.06, i + 1), std::nullopt);
  EXPECT_EQ(stepped.size(), QSizeF(std::round(200 * std::pow(1.06, 10)), std::round(100 * std::pow(1.06, 10))));
}

TEST(PinGeometryTest, ASmallPinZoomedOutKeepsTwentyFourPointsASide) {
  EXPECT_EQ(PinGeometry::zoomedFrame({60, 40}, QRectF(0, 0, 60, 40), 0.25, std::nullopt).size(), QSizeF(24, 24));
}

TEST(PinGeometryTest, ClipboardPicturesShrinkToSixtyPercentAndStayInsideTheVisibleArea) {
  const QRectF visible(0, 25, 1440, 875);
  struct Row {
    QSizeF picture;
    QPointF pointer;
    QRectF expected;
  };
  for (const Row& row : {
           Row{{4000, 3000}, {720, 460}, {370, 197.5, 700, 525}},
           Row{{100, 80}, {500, 400}, {450, 360, 100, 80}},
           Row{{100, 80}, {10, 890}, {0, 820, 100, 80}},       // pushed in from the bottom-left corner
           Row{{100, 80}, {1435, 30}, {1340, 25, 100, 80}},    // and from the top-right
       }) {
    EXPECT_EQ(PinGeometry::clipboardFrame(row.picture, row.pointer, visible), row.expected) << row.picture.width();
  }
}

TEST(PinGeometryTest, AccessoriesHangBelowThePinAndMoveAboveOrInsideAtScreenEdges) {
  const QRectF visible(0, 0, 1000, 800);
  const QSizeF toolbar(300, 40);
  // Centred 8 points below.
  EXPECT_EQ(PinGeometry::accessoryOrigin(toolbar, QRectF(300, 100, 400, 200), visible), QPointF(350, 308));
  // No room below (bottom edge 20 points above the area's bottom): above the pin.
  EXPECT_EQ(PinGeometry::accessoryOrigin(toolbar, QRectF(300, 580, 400, 200), visible), QPointF(350, 532));
  // A pin narrower than its toolbar at the left edge: 4 points inside.
  EXPECT_EQ(PinGeometry::accessoryOrigin(toolbar, QRectF(0, 100, 100, 100), visible), QPointF(4, 208));
  // And at the right edge.
  EXPECT_EQ(PinGeometry::accessoryOrigin(toolbar, QRectF(950, 100, 50, 100), visible), QPointF(696, 208));
}

TEST(PinGeometryTest, OnlyPicturesFarDenserThanThePinAreReducedBeforeDrawing) {
  EXPECT_DOUBLE_EQ(*PinGeometry::drawingReduction({4000, 3000}, {100, 75}), 0.2);
  EXPECT_FALSE(PinGeometry::drawingReduction({1600, 1200}, {100, 75}));
  EXPECT_FALSE(PinGeometry::drawingReduction({1600, 1200}, {0, 75}));
  EXPECT_FALSE(PinGeometry::drawingReduction({}, {100, 75}));
}

}  // namespace
}  // namespace pictavo
