#include "capture/session/model/previous_area.h"

#include <gtest/gtest.h>

namespace pictavo {
namespace {

TEST(PreviousAreaTest, LocatesTheScreenHoldingMostOfTheArea) {
  const QRectF a(0, 0, 1000, 800);
  const QRectF b(1000, 0, 1000, 800);
  struct Row {
    const char* what;
    QRectF area;
    QList<QRectF> screens;
    std::optional<QRectF> screen, part;
  };
  const Row rows[] = {
      {"60 % on B wins over 40 % on A listed first", {600, 100, 1000, 300}, {a, b}, b, QRectF(1000, 100, 600, 300)},
      {"equal parts: the first listed", {500, 100, 1000, 300}, {b, a}, b, QRectF(1000, 100, 500, 300)},
      {"a strip 8 points high is too small", {100, 792, 300, 200}, {a, b}, std::nullopt, std::nullopt},
      {"no screen meets it any more", {5000, 0, 300, 200}, {a, b}, std::nullopt, std::nullopt},
      {"no screens", {100, 100, 300, 200}, {}, std::nullopt, std::nullopt},
      {"exactly 10 points is enough", {990, 0, 10, 10}, {a, b}, a, QRectF(990, 0, 10, 10)},
  };
  for (const auto& row : rows) {
    const auto located = PreviousArea::locate(row.area, row.screens);
    EXPECT_EQ(located.has_value(), row.screen.has_value()) << row.what;
    if (!located || !row.screen) continue;
    EXPECT_EQ(located->screen, *row.screen) << row.what;
    EXPECT_EQ(located->area, *row.part) << row.what;
  }
}

TEST(PreviousAreaTest, CropsFlippedScaledAndWidenedToWholePixels) {
  QImage image(2880, 1800, QImage::Format_ARGB32);
  image.fill(Qt::white);
  image.setPixelColor(200, 1500, Qt::red);  // the top-left pixel of the expected cut
  const QRectF screen(0, 0, 1440, 900);
  const auto cut = PreviousArea::crop(image, screen, QRectF(100, 100, 200, 50));
  ASSERT_TRUE(cut);
  EXPECT_EQ(cut->size(), QSize(400, 100));
  EXPECT_EQ(cut->pixelColor(0, 0), QColor(Qt::red));

  const auto widened = PreviousArea::crop(image, screen, QRectF(10.3, 100, 20, 50));
  ASSERT_TRUE(widened);
  EXPECT_EQ(widened->width(), 41);  // 20.6 … 60.6 becomes 20 … 61

  // A screen that is not at the origin: the area is moved into its own coordinates first.
  const auto moved = PreviousArea::crop(image, QRectF(-1440, 900, 1440, 900), QRectF(-1340, 1000, 200, 50));
  ASSERT_TRUE(moved);
  EXPECT_EQ(moved->pixelColor(0, 0), QColor(Qt::red));
}

TEST(PreviousAreaTest, CropGivesNothingWithoutPixels) {
  const QRectF screen(0, 0, 1440, 900);
  EXPECT_FALSE(PreviousArea::crop(QImage(), screen, QRectF(0, 0, 100, 100)));
  QImage image(1440, 900, QImage::Format_ARGB32);
  EXPECT_FALSE(PreviousArea::crop(image, screen, QRectF(2000, 0, 100, 100)));  // outside the grab
  EXPECT_FALSE(PreviousArea::crop(image, QRectF(0, 0, 0, 900), QRectF(0, 0, 100, 100)));
}

}  // namespace
}  // namespace pictavo
