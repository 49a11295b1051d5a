#include "annotate/image_layer.h"

#include "annotate/annotation_item.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImageReader>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>

namespace pictavo {
namespace {

QByteArray encoded(const QImage& image, const char* format, int quality = -1) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, format, quality);
  return bytes;
}

QImage solid(int width, int height, QColor color) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(color);
  return image;
}

QSize decodedSize(const QByteArray& bytes) {
  QBuffer buffer;
  buffer.setData(bytes);
  QImageReader reader(&buffer);
  return reader.size();
}

// A PNG header claiming 60000 × 60000 pixels (3.6 billion): must be refused, never decoded whole.
QByteArray hugeClaimPng() {
  QByteArray bytes = encoded(solid(1, 1, Qt::red), "png");
  for (int offset : {16, 20}) {
    const quint32 side = 60000;
    for (int i = 0; i < 4; ++i) bytes[offset + i] = char((side >> (24 - 8 * i)) & 0xFF);
  }
  return bytes;
}

TEST(ImageLayer, NormalisingKeepsFitPngAndReencodesTheRest) {
  const QByteArray png = encoded(solid(30, 20, Qt::blue), "png");
  EXPECT_EQ(ImageLayer::normalized(png), png);
  const auto fromJpeg = ImageLayer::normalized(encoded(solid(30, 20, Qt::blue), "jpg"));
  ASSERT_TRUE(fromJpeg.has_value());
  EXPECT_TRUE(fromJpeg->startsWith("\x89PNG"));
  EXPECT_EQ(decodedSize(*fromJpeg), QSize(30, 20));
  const auto wide = ImageLayer::normalized(encoded(solid(9000, 3000, Qt::green), "png"));
  ASSERT_TRUE(wide.has_value());
  EXPECT_EQ(decodedSize(*wide), QSize(8000, 2667));
}

TEST(ImageLayer, NormalisingRefusesWhatCannotBeALayer) {
  EXPECT_FALSE(ImageLayer::normalized(QByteArray("not a picture")).has_value());
  EXPECT_FALSE(ImageLayer::normalized(hugeClaimPng()).has_value());
  EXPECT_FALSE(ImageLayer::normalized(QByteArray(ImageLayer::maximumBytes + 1, 'x')).has_value());
}

TEST(ImageLayer, ReadingAFileStopsAtTheLimit) {
  QTemporaryDir dir;
  const QString small = dir.filePath("small.png");
  solid(5, 5, Qt::red).save(small);
  EXPECT_TRUE(ImageLayer::readFile(small.toStdString()).has_value());
  const QString large = dir.filePath("large.png");
  QFile file(large);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(encoded(solid(5, 5, Qt::red), "png"));
  file.resize(ImageLayer::maximumBytes + 1);
  file.close();
  EXPECT_FALSE(ImageLayer::readFile(large.toStdString()).has_value());
  EXPECT_FALSE(ImageLayer::readFile(dir.filePath("missing.png").toStdString()).has_value());
}

TEST(ImageLayer, ClipboardFilesComeFirstAndAtMostEight) {
  QTemporaryDir dir;
  QList<QUrl> urls;
  for (int i = 0; i < 10; ++i) {
    const QString path = dir.filePath(QStringLiteral("p%1.png").arg(i));
    solid(i + 1, 1, Qt::black).save(path);
    urls << QUrl::fromLocalFile(path);
  }
  QMimeData files;
  files.setUrls(urls);
  files.setData("image/png", encoded(solid(3, 3, Qt::red), "png"));
  EXPECT_TRUE(ImageLayer::canRead(files));
  const auto pictures = ImageLayer::read(files);
  ASSERT_EQ(pictures.size(), 8u);
  EXPECT_EQ(decodedSize(pictures[7]), QSize(8, 1));

  // Image files that all fail yield nothing, even beside picture data.
  QFile::resize(dir.filePath("p0.png"), 0);
  QMimeData broken;
  broken.setUrls({QUrl::fromLocalFile(dir.filePath("p0.png"))});
  broken.setData("image/png", encoded(solid(3, 3, Qt::red), "png"));
  EXPECT_TRUE(ImageLayer::read(broken).empty());

  QMimeData tiffOnly;
  tiffOnly.setData("image/tiff", encoded(solid(6, 4, Qt::red), "tiff"));
  EXPECT_TRUE(ImageLayer::canRead(tiffOnly));
  ASSERT_EQ(ImageLayer::read(tiffOnly).size(), 1u);
  EXPECT_FALSE(ImageLayer::canRead(QMimeData()));
}

TEST(ImageLayer, NewLayersTakeTheirNaturalSizeWithinTheBound) {
  struct Case {
    QSize pixels;
    double pixelScale;
    QSizeF bound;
    QRectF expected;
  };
  const Case cases[] = {
      {{1, 1}, 1, {1600, 1600}, {98, 98, 4, 4}},               // never below 4 points
      {{5000, 100}, 2, {3200, 2400}, {-1150, 75, 2500, 50}},    // natural size, not enlarged
      {{8000, 100}, 1, {3200, 2400}, {-1500, 80, 3200, 40}},    // scaled down to fit
  };
  for (const Case& c : cases) {
    const auto item = ImageLayer::makeItem(encoded(solid(c.pixels.width(), c.pixels.height(), Qt::red), "png"),
                                           c.pixelScale, c.bound, QPointF(100, 100));
    ASSERT_TRUE(item.has_value());
    EXPECT_EQ(item->tool, AnnotationTool::image);
    EXPECT_EQ(item->rect(), c.expected) << c.pixels.width();
  }
  EXPECT_FALSE(ImageLayer::makeItem(QByteArray("junk"), 1, {100, 100}, {}).has_value());
}

TEST(ImageLayer, ChangedPictureOfTheSameLengthIsNotServedFromTheCache) {
  AnnotationItem item(AnnotationTool::image, RgbaColor::fromRgb(0xFFFFFF), StrokeSize::medium, {0, 0}, {4, 4});
  // Stored without compression, so both pictures have the same length.
  item.image = encoded(solid(4, 4, Qt::red), "png", 100);
  ASSERT_EQ(ImageLayer::image(item)->pixelColor(0, 0), QColor(Qt::red));
  const QByteArray blue = encoded(solid(4, 4, Qt::blue), "png", 100);
  ASSERT_EQ(blue.size(), item.image->size());
  item.image = blue;
  EXPECT_EQ(ImageLayer::image(item)->pixelColor(0, 0), QColor(Qt::blue));
}

}  // namespace
}  // namespace pictavo
