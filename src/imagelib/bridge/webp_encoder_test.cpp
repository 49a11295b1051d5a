#include "imagelib/bridge/webp_encoder.h"

#include "foundation/image/image_encoder.h"

#include <gtest/gtest.h>

#include <QImage>

#include <webp/decode.h>

namespace pictavo {
namespace {

class WebPExportTest : public ::testing::Test {
 protected:
  void SetUp() override { ImageEncoder::setWebPEncoder(WebPEncoder::encodeForExport); }
  void TearDown() override { ImageEncoder::setWebPEncoder({}); }
};

TEST_F(WebPExportTest, ImageEncoderWritesLosslessWebPThroughTheImageLibrary) {
  QImage image(33, 21, QImage::Format_RGB32);
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) image.setPixel(x, y, qRgb(x * 7, y * 11, (x ^ y) * 5));
  const auto webp = ImageEncoder::encode(image, ImageFormat::webp, false, 0.1);
  ASSERT_TRUE(webp) << webp.error().description.toStdString();
  ASSERT_TRUE(isWebPData(*webp));

  int width = 0, height = 0;
  uint8_t* rgba = WebPDecodeRGBA(reinterpret_cast<const uint8_t*>(webp->constData()), size_t(webp->size()), &width, &height);
  ASSERT_NE(rgba, nullptr);
  ASSERT_EQ(width, image.width());
  ASSERT_EQ(height, image.height());
  int differing = 0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const uint8_t* p = rgba + 4 * (y * width + x);
      differing += qRgb(p[0], p[1], p[2]) != image.pixel(x, y);
    }
  }
  WebPFree(rgba);
  EXPECT_EQ(differing, 0);  // lossless whatever quality was asked for
}

TEST_F(WebPExportTest, FailureIsTheImageUnavailableErrorWithItsReason) {
  const auto failed = ImageEncoder::encode(QImage(), ImageFormat::webp, false, 1);
  ASSERT_FALSE(failed);
  const PlatformError expected = ImageEncoder::imageUnavailable();
  EXPECT_EQ(failed.error().domain, expected.domain);
  EXPECT_EQ(failed.error().code, expected.code);
  ASSERT_TRUE(failed.error().underlying);
  EXPECT_EQ(failed.error().underlying->domain, QStringLiteral("Orbeni.WebPEncoder"));
}

}  // namespace
}  // namespace pictavo
