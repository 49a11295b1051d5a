#include "editor/canvas/crop_geometry.h"

#include <gtest/gtest.h>

namespace pictavo {
namespace {

TEST(CropGeometry, SquareCropsFromAnOrigin) {
  const QRectF image(0, 0, 1000, 1000);
  struct Case {
    QPointF origin;
    QPointF point;
    QRectF expected;
  };
  const Case cases[] = {
      {{100, 100}, {300, 150}, {100, 100, 200, 200}},
      {{100, 100}, {300, 900}, {100, 100, 800, 800}},  // the vertical distance leads
      {{800, 100}, {900, 900}, {800, 100, 200, 200}},  // the right edge limits
      {{500, 500}, {400, 650}, {350, 500, 150, 150}},  // towards smaller x and larger y
  };
  for (const Case& c : cases) EXPECT_EQ(CropGeometry::ratioRect(c.origin, c.point, 1, image), c.expected);
}

TEST(CropGeometry, CentreHandlesKeepTheCropCentred) {
  const QRectF image(0, 0, 1000, 1000);
  // topCenter with 2:1: the top follows the pointer, the width stays centred on x = 500.
  EXPECT_EQ(CropGeometry::ratioCropRect(ResizeHandle::topCenter, QRectF(400, 100, 200, 100), {0, 300}, 2, image),
            QRectF(300, 100, 400, 200));
  // The room beside the centre (x = 100: 100 on the left) stops it.
  EXPECT_EQ(CropGeometry::ratioCropRect(ResizeHandle::topCenter, QRectF(50, 100, 100, 50), {0, 900}, 2, image),
            QRectF(0, 100, 200, 100));
  EXPECT_EQ(CropGeometry::freeCropRect(ResizeHandle::middleLeft, QRectF(100, 100, 100, 100), {250, 0}),
            QRectF(200, 100, 50, 100));
}

TEST(CropGeometry, SnappingPrefersTheClosestAndTheEarlierOnTies) {
  EXPECT_EQ(CropGeometry::snapped(103, {100, 105}, 6), 105);
  EXPECT_EQ(CropGeometry::snapped(102.5, {100, 105}, 6), 100);
  EXPECT_FALSE(CropGeometry::snapped(120, {100, 105}, 6).has_value());
  const auto pull = CropGeometry::snapOffset({10, 50, 90}, {52, 95}, 6);
  ASSERT_TRUE(pull.has_value());
  EXPECT_EQ(pull->guide, 52);
  EXPECT_EQ(pull->offset, 2);
}

}  // namespace
}  // namespace pictavo
