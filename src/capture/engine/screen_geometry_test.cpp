#include "capture/engine/screen_geometry.h"

#include <gtest/gtest.h>

namespace pictavo {
namespace {

TEST(ScreenGeometryTest, PrimaryHeightIsTheScreenAtTheOrigin) {
  const QRectF left(-1440, 0, 1440, 900);
  const QRectF main(0, 0, 1512, 982);
  const QRectF above(0, 982, 1920, 1080);
  struct Case {
    std::vector<QRectF> frames;
    double height;
  };
  const Case cases[] = {
      {{left, main}, 982},
      {{main, left}, 982},
      {{QRectF(100, 0, 800, 600), QRectF(-800, 0, 800, 700)}, 600},  // none at the origin: the first
      {{above}, 1080},
      {{}, 0},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(ScreenGeometry::mainScreenHeight(c.frames), c.height);
}

TEST(ScreenGeometryTest, FlippingConvertsBothWays) {
  const QRectF rect(10, 20, 100, 50);
  EXPECT_EQ(ScreenGeometry::flipped(rect, 982), QRectF(10, 912, 100, 50));
  EXPECT_EQ(ScreenGeometry::flipped(ScreenGeometry::flipped(rect, 982), 982), rect);
  EXPECT_EQ(ScreenGeometry::flipped(QPointF(5, 982), 982), QPointF(5, 0));
}

TEST(ScreenGeometryTest, PointsOnTheLeftAndTopEdgesBelongToTheScreen) {
  const std::vector<QRectF> frames = {QRectF(0, 0, 1512, 982), QRectF(1512, 0, 1000, 800)};
  struct Case {
    QPointF point;
    std::optional<std::size_t> index;
  };
  const Case cases[] = {
      {{0, 982}, 0},      // top-left corner
      {{0, 0}, std::nullopt},  // bottom edge is outside
      {{1512, 500}, 1},   // right edge of the first is the left edge of the second
      {{2512, 500}, std::nullopt},
      {{700, 400}, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(ScreenGeometry::screenIndex(c.point, frames), c.index) << c.point.x();
}

TEST(ScreenGeometryTest, CropTurnsPointsIntoThePixelsOfTheImage) {
  QImage display(3024, 1964, QImage::Format_RGB32);
  display.fill(Qt::black);
  display.setPixel(20, 1844, qRgb(255, 0, 0));  // the crop's top-left pixel
  struct Case {
    const char* what;
    QImage image;
    QRectF selection;
    QSizeF size;
    std::optional<QSize> cropped;
  };
  QImage small(100, 100, QImage::Format_RGB32);
  small.fill(Qt::white);
  const Case cases[] = {
      {"2x selection", display, QRectF(10, 10, 100, 50), QSizeF(1512, 982), QSize(200, 100)},
      {"reaching beyond", display, QRectF(1500, 970, 100, 100), QSizeF(1512, 982), QSize(24, 24)},
      {"entirely outside", display, QRectF(2000, 10, 10, 10), QSizeF(1512, 982), std::nullopt},
      {"thin selection", small, QRectF(10.5, 10, 0.3, 20), QSizeF(100, 100), QSize(1, 20)},
      {"zero width on a pixel edge", small, QRectF(10, 10, 0, 20), QSizeF(100, 100), std::nullopt},
      {"noise does not grow it", small, QRectF(10.000001, 10, 19.999998, 20), QSizeF(100, 100), QSize(20, 20)},
      {"no display size", small, QRectF(0, 0, 10, 10), QSizeF(0, 100), std::nullopt},
  };
  for (const Case& c : cases) {
    const std::optional<QImage> image = ScreenGeometry::crop(c.image, c.selection, c.size);
    ASSERT_EQ(image.has_value(), c.cropped.has_value()) << c.what;
    if (image) {
      EXPECT_EQ(image->size(), *c.cropped) << c.what;
    }
  }
  EXPECT_EQ(ScreenGeometry::crop(display, QRectF(10, 10, 100, 50), QSizeF(1512, 982))->pixel(0, 0), qRgb(255, 0, 0));
}

}  // namespace
}  // namespace pictavo
