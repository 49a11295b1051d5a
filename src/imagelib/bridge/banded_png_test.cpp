#include "imagelib/bridge/banded_png.h"

#include "imagelib/bridge/banded_png_test_support.h"

#include <gtest/gtest.h>

namespace pictavo {
namespace {

using testsupport::noisePicture;
using testsupport::pngcheckAccepts;

QImage straight(const QImage& image) {
  return image.format() == QImage::Format_RGB32 ? image : image.convertToFormat(QImage::Format_ARGB32);
}

TEST(BandedPngTest, BandsOnAnyNumberOfThreadsDecodeToThePicturesPixels) {
  struct Case {
    int width, height;
    QImage::Format format;
  };
  const Case cases[] = {
      {300, 200, QImage::Format_RGB32},
      {257, 641, QImage::Format_ARGB32},                // bands of unequal length
      {120, 513, QImage::Format_ARGB32_Premultiplied},  // made straight as the general writer does
      {1, 700, QImage::Format_RGB32},                   // one pixel wide: no left neighbour anywhere
      {500, 3, QImage::Format_RGB32},                   // too few rows for a second band
  };
  for (const Case& c : cases) {
    const QImage picture = noisePicture(c.width, c.height, c.format, unsigned(c.width));
    for (const int threads : {1, 3, 8}) {
      const auto png = BandedPng::encode(picture, {}, threads);
      ASSERT_TRUE(png) << c.width << 'x' << c.height << " threads " << threads;
      EXPECT_TRUE(pngcheckAccepts(*png)) << c.width << 'x' << c.height << " threads " << threads;
      const QImage back = QImage::fromData(*png, "png");
      ASSERT_FALSE(back.isNull()) << c.width << 'x' << c.height << " threads " << threads;
      const QImage expected = straight(picture);
      EXPECT_EQ(back.convertToFormat(expected.format()), expected) << c.width << 'x' << c.height << " threads " << threads;
      EXPECT_EQ(back.hasAlphaChannel(), c.format != QImage::Format_RGB32);
    }
  }
}

TEST(BandedPngTest, OtherFormatsAndEmptyPicturesAreLeftToTheGeneralWriter) {
  EXPECT_FALSE(BandedPng::encode(QImage(), {}, 4));
  EXPECT_FALSE(BandedPng::encode(noisePicture(8, 8, QImage::Format_RGB888, 1), {}, 4));
  EXPECT_FALSE(BandedPng::encode(noisePicture(8, 8, QImage::Format_RGBA64, 1), {}, 4));
  EXPECT_FALSE(BandedPng::encode(noisePicture(8, 8, QImage::Format_Grayscale8, 1), {}, 4));
}

}  // namespace
}  // namespace pictavo
