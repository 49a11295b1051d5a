#include "foundation/image/mapped_pixels.h"

#include "platform/paths/app_paths.h"

#include <gtest/gtest.h>

#include <QColorSpace>

#include <filesystem>

namespace pictavo {
namespace {

QImage filled(int width, int height, QColor color) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(color);
  return image;
}

TEST(MappedPixels, LargePictureLivesInAnUnnamedMappedFile) {
  const auto result = MappedPixels::redrawImage(filled(4000, 3000, QColor(10, 200, 30)));
  ASSERT_TRUE(result.has_value());
  EXPECT_TRUE(result->mapped);
  EXPECT_EQ(result->image.bytesPerLine(), 16'000);
  EXPECT_EQ(result->image.format(), QImage::Format_ARGB32_Premultiplied);
  EXPECT_EQ(result->image.pixelColor(3999, 2999), QColor(10, 200, 30));
  // The backing file never had a name: the folder holds nothing.
  const auto folder = AppPaths::caches();
  ASSERT_TRUE(std::filesystem::exists(folder));
  EXPECT_TRUE(std::filesystem::is_empty(folder));
}

TEST(MappedPixels, HalfSizeIsScaled) {
  const auto result = MappedPixels::redrawImage(filled(401, 301, Qt::white), 201, 151);
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(result->image.size(), QSize(201, 151));
  EXPECT_EQ(result->image.pixelColor(100, 75), QColor(Qt::white));
}

TEST(MappedPixels, FailuresOfTheMappedPathFallBackOrGiveNothing) {
  const QImage small = filled(8, 8, Qt::red);
  // A folder that cannot hold files: the ordinary image is used.
  const auto fallback = MappedPixels::redrawImage(small, std::nullopt, std::nullopt,
                                                  std::filesystem::path("/nonexistent/folder"));
  ASSERT_TRUE(fallback.has_value());
  EXPECT_FALSE(fallback->mapped);
  EXPECT_EQ(fallback->image.pixelColor(0, 0), QColor(Qt::red));
  // A byte count beyond 64 bits fails the mapped path instead of wrapping round to a small buffer.
  EXPECT_FALSE(MappedPixels::mappedCopy(small, 2'000'000'000, 2'000'000'000).has_value());
  EXPECT_FALSE(MappedPixels::redrawImage(small, 0, 8).has_value());
}

TEST(MappedPixels, GreySourcesAreRedrawnInSrgbAndRgbKeepTheirSpace) {
  QImage grey(4, 4, QImage::Format_Grayscale8);
  grey.fill(128);
  const auto fromGrey = MappedPixels::redrawImage(grey);
  ASSERT_TRUE(fromGrey.has_value());
  EXPECT_EQ(fromGrey->image.colorSpace(), QColorSpace(QColorSpace::SRgb));
  QImage wide = filled(4, 4, Qt::blue);
  wide.setColorSpace(QColorSpace(QColorSpace::DisplayP3));
  const auto fromWide = MappedPixels::redrawImage(wide);
  ASSERT_TRUE(fromWide.has_value());
  EXPECT_EQ(fromWide->image.colorSpace(), QColorSpace(QColorSpace::DisplayP3));
}

}  // namespace
}  // namespace pictavo
