#include "foundation/image/image_encoder.h"

#include <QColorSpace>

#include <libheif/heif.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace pictavo {
namespace {

QImage testPicture(bool alpha) {
  QImage image(64, 48, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      image.setPixel(x, y, qRgba(x * 4, y * 5, (x + y) * 2, alpha ? 128 + (x % 128) : 255));
    }
  }
  image.setColorSpace(QColorSpace::SRgb);
  return image;
}

// The mean difference of the colour channels, in 0...255.
double meanDifference(const QImage& a, const QImage& b) {
  const QImage left = a.convertToFormat(QImage::Format_RGB32);
  const QImage right = b.convertToFormat(QImage::Format_RGB32);
  double total = 0;
  for (int y = 0; y < left.height(); ++y) {
    for (int x = 0; x < left.width(); ++x) {
      const QRgb p = left.pixel(x, y);
      const QRgb q = right.pixel(x, y);
      total += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
    }
  }
  return total / (3.0 * left.width() * left.height());
}

TEST(ImageEncoderTest, PngIsLosslessWithAlpha) {
  const QImage picture = testPicture(true);
  const auto bytes = ImageEncoder::encode(picture, ImageFormat::png, false, ImageEncoder::defaultQuality);
  ASSERT_TRUE(bytes);
  const QImage decoded = QImage::fromData(*bytes, "PNG").convertToFormat(QImage::Format_ARGB32);
  ASSERT_EQ(decoded.size(), picture.size());
  for (int y = 0; y < picture.height(); ++y) {
    ASSERT_EQ(std::memcmp(decoded.constScanLine(y), picture.constScanLine(y), picture.width() * 4), 0) << y;
  }
}

TEST(ImageEncoderTest, JpegQualityChangesTheSize) {
  const QImage picture = testPicture(false);
  const auto fine = ImageEncoder::encode(picture, ImageFormat::jpeg, false, 0.9);
  const auto coarse = ImageEncoder::encode(picture, ImageFormat::jpeg, false, 0.1);
  ASSERT_TRUE(fine && coarse);
  EXPECT_GT(fine->size(), coarse->size());
  const QImage decoded = QImage::fromData(*fine, "JPEG");
  ASSERT_EQ(decoded.size(), picture.size());
  EXPECT_LT(meanDifference(decoded, picture), 4);
}

TEST(ImageEncoderTest, HeicDecodesWithLibheif) {
  const QImage picture = testPicture(false);
  const auto fine = ImageEncoder::encode(picture, ImageFormat::heic, false, 0.9);
  const auto coarse = ImageEncoder::encode(picture, ImageFormat::heic, false, 0.1);
  ASSERT_TRUE(fine && coarse);
  EXPECT_GT(fine->size(), coarse->size());

  heif_context* context = heif_context_alloc();
  ASSERT_EQ(heif_context_read_from_memory_without_copy(context, fine->constData(), fine->size(), nullptr).code,
            heif_error_Ok);
  heif_image_handle* handle = nullptr;
  ASSERT_EQ(heif_context_get_primary_image_handle(context, &handle).code, heif_error_Ok);
  heif_image* image = nullptr;
  ASSERT_EQ(heif_decode_image(handle, &image, heif_colorspace_RGB, heif_chroma_interleaved_RGB, nullptr).code,
            heif_error_Ok);
  EXPECT_EQ(heif_image_get_width(image, heif_channel_interleaved), picture.width());
  EXPECT_EQ(heif_image_get_height(image, heif_channel_interleaved), picture.height());
  int stride = 0;
  const uint8_t* plane = heif_image_get_plane_readonly(image, heif_channel_interleaved, &stride);
  QImage decoded(plane, picture.width(), picture.height(), stride, QImage::Format_RGB888);
  EXPECT_LT(meanDifference(decoded.copy(), picture), 4);
  heif_image_release(image);
  heif_image_handle_release(handle);
  heif_context_free(context);
}

TEST(ImageEncoderTest, WebPGoesToTheInstalledEncoderUnchanged) {
  const QImage picture = testPicture(true);
  EXPECT_FALSE(ImageEncoder::encode(picture, ImageFormat::webp, true, 0.5));
  QImage received;
  ImageEncoder::setWebPEncoder([&](const QImage& image) -> std::expected<QByteArray, PlatformError> {
    received = image;
    return QByteArray("RIFF");
  });
  const auto bytes = ImageEncoder::encode(picture, ImageFormat::webp, true, 0.1);
  ImageEncoder::setWebPEncoder({});
  ASSERT_TRUE(bytes);
  EXPECT_EQ(*bytes, QByteArray("RIFF"));
  EXPECT_EQ(received.cacheKey(), picture.cacheKey());
}

TEST(ImageEncoderTest, ConvertsOnlyImagesOutsideSrgb) {
  const QImage srgb = testPicture(false);
  EXPECT_EQ(ImageEncoder::convertToSRGB(srgb).cacheKey(), srgb.cacheKey());
  QImage p3(4, 4, QImage::Format_ARGB32);
  p3.fill(qRgb(200, 30, 30));
  p3.setColorSpace(QColorSpace::DisplayP3);
  const QImage converted = ImageEncoder::convertToSRGB(p3);
  EXPECT_EQ(converted.colorSpace(), QColorSpace(QColorSpace::SRgb));
  EXPECT_NE(converted.pixel(0, 0), p3.pixel(0, 0));
  EXPECT_EQ(converted.size(), p3.size());
}

TEST(ImageEncoderTest, OutputImageScalesToThePointWidth) {
  QImage retina(2880, 1800, QImage::Format_ARGB32_Premultiplied);
  retina.fill(Qt::red);
  EXPECT_EQ(ImageEncoder::outputImage(retina, {1440, 900}, false).size(), QSize(1440, 900));
  EXPECT_EQ(ImageEncoder::outputImage(retina, {1440, 900}, true).cacheKey(), retina.cacheKey());
  EXPECT_EQ(ImageEncoder::outputImage(retina, {1440.5, 900.5}, false).size(), QSize(1441, 901));
  QImage plain(1440, 1000, QImage::Format_ARGB32_Premultiplied);
  plain.fill(Qt::blue);
  EXPECT_EQ(ImageEncoder::outputImage(plain, {1440, 900}, false).cacheKey(), plain.cacheKey());
  EXPECT_EQ(ImageEncoder::outputImage(retina, {0, 900}, false).cacheKey(), retina.cacheKey());
  const QImage scaled = ImageEncoder::outputImage(retina, {1440, 900}, false);
  EXPECT_EQ(QColor(scaled.pixel(700, 400)), QColor(Qt::red));
}

}  // namespace
}  // namespace pictavo
