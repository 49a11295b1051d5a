#include "assistant/server/mcp_image.h"

#include "app/test_pictures.h"

#include <QBuffer>
#include <QImageReader>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace pictavo {
namespace {

QImage imageTestPicture(int width, int height) {
  QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  return image;
}

// One-pixel black and white columns: the finest detail a screen shows, and the first to alias.
QImage stripes(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < width; ++x) line[x] = x % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0);
  }
  return image;
}

// Each target column the exact share of white in the source columns it covers.
QImage areaAverageOfStripes(int sourceWidth, int width, int height) {
  const double span = double(sourceWidth) / width;
  QImage image(width, height, QImage::Format_RGB32);
  for (int x = 0; x < width; ++x) {
    const double from = x * span, to = from + span;
    double white = 0;
    for (int column = int(from); column < int(std::ceil(to)); ++column)
      if (column % 2) white += std::min<double>(to, column + 1) - std::max<double>(from, column);
    const int grey = int(std::lround(255 * white / span));
    for (int y = 0; y < height; ++y) image.setPixel(x, y, qRgb(grey, grey, grey));
  }
  return image;
}

struct GreyStatistics {
  double mean = 0;
  double deviation = 0;
};

GreyStatistics greyStatistics(const QImage& image) {
  double sum = 0, squares = 0;
  const double count = double(image.width()) * image.height();
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const double grey = qGray(image.pixel(x, y)) / 255.0;
      sum += grey;
      squares += grey * grey;
    }
  }
  const double mean = sum / count;
  return {mean, std::sqrt(std::max(0.0, squares / count - mean * mean))};
}

TEST(MCPImageTest, FineStripesReduceToAnEvenGreyAsAnAreaAverageDoes) {
  const QImage screen = stripes(1280, 800);
  std::vector<QImage> rows;
  for (const double factor : {2.0, 3.2, 8.0}) {
    const auto limit = std::int64_t(std::lround(1280 / factor));
    for (const MCPImageFormat format : {MCPImageFormat::png, MCPImageFormat::jpeg}) {
      const auto encoded = MCPImage::encode(screen, {format, limit});
      ASSERT_TRUE(encoded);
      const QImage reduced = QImage::fromData(encoded->data);
      ASSERT_EQ(reduced.width(), limit) << factor;
      const QImage reference = areaAverageOfStripes(1280, reduced.width(), reduced.height());
      const GreyStatistics got = greyStatistics(reduced), wanted = greyStatistics(reference);
      EXPECT_NEAR(got.mean, 0.5, 0.02) << "factor " << factor;
      // A bilinear draw leaves bands of black and white between the greys (0.27 at 400 wide, against 0.09).
      EXPECT_NEAR(got.deviation, wanted.deviation, format == MCPImageFormat::jpeg ? 0.04 : 0.02) << "factor " << factor;
      if (format == MCPImageFormat::png) rows.push_back(testing::sideBySide({reduced, reference}));
    }
  }
  const QString path = testing::picturePath(QStringLiteral("assistant-stripes-reduced.png"));
  EXPECT_TRUE(testing::stacked(rows).save(path)) << path.toStdString();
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
