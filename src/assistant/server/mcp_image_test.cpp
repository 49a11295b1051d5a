#include "assistant/server/mcp_image.h"

#include <QBuffer>
#include <QImageReader>

#include <gtest/gtest.h>

namespace pictavo {
namespace {

QImage imageTestPicture(int width, int height) {
  QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  return image;
}

TEST(MCPImageTest, ScalesTheLongerSideToTheLimit) {
  struct Case {
    int width, height;
    std::int64_t limit;
    int scaledWidth, scaledHeight;
  };
  const Case cases[] = {
      {4000, 1000, 1568, 1568, 392}, {1000, 4000, 1568, 392, 1568}, {1569, 1001, 1568, 1568, 1000},
      {10000, 3, 64, 64, 1},         {1568, 1568, 1568, 1568, 1568}, {1000, 800, 1568, 1000, 800},
  };
  for (const Case& c : cases) {
    const QImage scaled = MCPImage::scaled(imageTestPicture(c.width, c.height), c.limit, false);
    EXPECT_EQ(scaled.size(), QSize(c.scaledWidth, c.scaledHeight)) << c.width << "x" << c.height;
  }
}

TEST(MCPImageTest, APngWithinTheLimitIsNotRedrawnAndKeepsItsTransparency) {
  const QImage picture = imageTestPicture(1000, 800);
  const QImage scaled = MCPImage::scaled(picture, 1568, false);
  EXPECT_EQ(scaled.cacheKey(), picture.cacheKey());

  const auto encoded = MCPImage::encode(picture, {MCPImageFormat::png, 1568});
  ASSERT_TRUE(encoded);
  EXPECT_EQ(encoded->mimeType, "image/png");
  const QImage decoded = QImage::fromData(encoded->data, "PNG");
  EXPECT_EQ(decoded.size(), QSize(1000, 800));
  EXPECT_EQ(qAlpha(decoded.pixel(10, 10)), 0);
}

TEST(MCPImageTest, AJpegIsFlattenedOnWhite) {
  QImage picture = imageTestPicture(40, 20);
  picture.setPixelColor(0, 0, QColor(0, 0, 0, 255));
  const auto encoded = MCPImage::encode(picture, {MCPImageFormat::jpeg, 1568});
  ASSERT_TRUE(encoded);
  EXPECT_EQ(encoded->mimeType, "image/jpeg");
  EXPECT_EQ(QSize(encoded->width, encoded->height), QSize(40, 20));
  const QImage decoded = QImage::fromData(encoded->data, "JPEG");
  ASSERT_FALSE(decoded.isNull());
  EXPECT_FALSE(decoded.hasAlphaChannel());
  EXPECT_GT(qGray(decoded.pixel(30, 15)), 245);  // transparent became white
}

TEST(MCPImageTest, TheContentItemCarriesTheBytesAsBase64) {
  const auto encoded = MCPImage::encode(imageTestPicture(4000, 1000), {MCPImageFormat::png, 1568});
  ASSERT_TRUE(encoded);
  EXPECT_EQ(QSize(encoded->width, encoded->height), QSize(1568, 392));
  const MCPValue item = encoded->contentItem();
  EXPECT_EQ(item["type"], "image");
  EXPECT_EQ(item["mimeType"], "image/png");
  const QByteArray bytes = QByteArray::fromBase64(QByteArray::fromStdString(item["data"].get<std::string>()),
                                                  QByteArray::AbortOnBase64DecodingErrors);
  EXPECT_EQ(bytes, encoded->data);
  EXPECT_EQ(item["data"].get<std::string>().find('\n'), std::string::npos);
}

}  // namespace
}  // namespace pictavo
