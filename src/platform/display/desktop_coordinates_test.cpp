#include "platform/display/desktop_coordinates.h"

#include <gtest/gtest.h>

namespace pictavo::display {
namespace {

DesktopCoordinates twoScreens() {
  // A 2x laptop panel of 3024 x 1964 pixels (1512 x 982 points) as primary, a 1x monitor of 1440 x 900 to its
  // left, top edges aligned as X11 lays them out.
  return DesktopCoordinates({{{7, "eDP-1", QRect(1440, 0, 3024, 1964), true}, 2.0},
                             {{9, "HDMI-1", QRect(0, 0, 1440, 900), false}, 1.0}});
}

TEST(DesktopCoordinatesTest, ScreenFramesAreInBottomLeftPoints) {
  const DesktopCoordinates coordinates = twoScreens();
  EXPECT_DOUBLE_EQ(coordinates.primaryHeight(), 982);
  EXPECT_EQ(coordinates.frame(coordinates.screens()[0]), QRectF(1440, 0, 1512, 982));
  EXPECT_EQ(coordinates.frame(coordinates.screens()[1]), QRectF(0, 82, 1440, 900));
  EXPECT_EQ(coordinates.screenWithId(9)->monitor.name, "HDMI-1");
  EXPECT_EQ(coordinates.screenWithId(8), nullptr);
}

TEST(DesktopCoordinatesTest, PixelsAndPointsConvertBothWaysOnEachScreen) {
  const DesktopCoordinates coordinates = twoScreens();
  struct Case {
    QRect pixels;
    QRectF points;
  };
  const Case cases[] = {
      // 10 points in from the panel's top-left corner, 100 x 50 points.
      {QRect(1460, 20, 200, 100), QRectF(1450, 922, 100, 50)},
      // The whole panel.
      {QRect(1440, 0, 3024, 1964), QRectF(1440, 0, 1512, 982)},
      // On the 1x monitor, bottom-left corner.
      {QRect(0, 850, 50, 50), QRectF(0, 82, 50, 50)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(coordinates.toPoints(c.pixels), c.points) << c.pixels.x();
    EXPECT_EQ(coordinates.toPixels(c.points), c.pixels) << c.pixels.x();
  }
}

TEST(DesktopCoordinatesTest, FractionalPointsGrowToWholePixelsButNoiseDoesNot) {
  const DesktopCoordinates coordinates({{{1, "screen", QRect(0, 0, 1000, 800), true}, 1.0}});
  EXPECT_EQ(coordinates.toPixels(QRectF(10.5, 100, 0.3, 20)), QRect(10, 680, 1, 20));
  EXPECT_EQ(coordinates.toPixels(QRectF(10.000001, 100, 19.999998, 20)), QRect(10, 680, 20, 20));
}

TEST(DesktopCoordinatesTest, WithoutScreensPointsArePixelsFlippedAtZero) {
  const DesktopCoordinates none;
  EXPECT_DOUBLE_EQ(none.primaryHeight(), 0);
  EXPECT_EQ(none.toPoints(QRect(0, 0, 10, 10)), QRectF(0, -10, 10, 10));
}

}  // namespace
}  // namespace pictavo::display
