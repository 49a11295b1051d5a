#include "capture/store/capture_png.h"

#include "capture/store/capture_document.h"

#include <QBuffer>
#include <QColorSpace>
#include <QDir>
#include <QFile>
#include <QImageWriter>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <random>

namespace pictavo {
namespace {

QImage noisePicture(int width, int height, QImage::Format format, unsigned seed) {
  QImage image(width, height, QImage::Format_ARGB32);
  std::mt19937 random(seed);
  for (int y = 0; y < height; ++y) {
    auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    // Runs of one colour between the noise, so that every filter and long matches both occur.
    for (int x = 0; x < width; ++x) row[x] = (x / 7 + y / 5) % 3 ? QRgb(random()) : qRgba(20, 90, 160, 255);
  }
  return image.convertToFormat(format);
}

// The picture as the general writer stores it, for comparison.
QByteArray qtPng(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter(&buffer, "png").write(image);
  return bytes;
}

// What another reader of PNG files says of the bytes: a damaged stream, checksum or chunk fails.
bool pngcheckAccepts(const QByteArray& png) {
  const QString tool = QStandardPaths::findExecutable(QStringLiteral("pngcheck"));
  if (tool.isEmpty()) return true;
  const QString path = QDir::temp().filePath(QStringLiteral("capture-png-check.png"));
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(png) != png.size()) return false;
  file.close();
  QProcess check;
  check.start(tool, {QStringLiteral("-q"), path});
  check.waitForFinished(30000);
  QFile::remove(path);
  return check.exitStatus() == QProcess::NormalExit && check.exitCode() == 0;
}

QImage straight(const QImage& image) {
  return image.format() == QImage::Format_RGB32 ? image : image.convertToFormat(QImage::Format_ARGB32);
}

TEST(CapturePngTest, BandsOnAnyNumberOfThreadsDecodeToThePicturesPixels) {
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
      const auto png = CapturePng::encode(picture, {}, threads);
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

TEST(CapturePngTest, OtherFormatsAndEmptyPicturesAreLeftToTheGeneralWriter) {
  EXPECT_FALSE(CapturePng::encode(QImage(), {}, 4));
  EXPECT_FALSE(CapturePng::encode(noisePicture(8, 8, QImage::Format_RGB888, 1), {}, 4));
  EXPECT_FALSE(CapturePng::encode(noisePicture(8, 8, QImage::Format_RGBA64, 1), {}, 4));
  EXPECT_FALSE(CapturePng::encode(noisePicture(8, 8, QImage::Format_Grayscale8, 1), {}, 4));
}

TEST(CapturePngTest, ACapturesPngCarriesTheGeneralWritersChunksAndSize) {
  QImage picture = noisePicture(1600, 1400, QImage::Format_RGB32, 5);
  picture.setColorSpace(QColorSpace(QColorSpace::DisplayP3));
  picture.setText(QStringLiteral("Title"), QStringLiteral("Ünïcode title"));
  auto ours = CaptureDocument::pngData(picture);
  ASSERT_TRUE(ours);
  EXPECT_TRUE(pngcheckAccepts(*ours));
  const QImage back = QImage::fromData(*ours, "png");
  EXPECT_EQ(back.convertToFormat(QImage::Format_RGB32), picture);
  EXPECT_EQ(back.colorSpace(), picture.colorSpace());
  EXPECT_EQ(back.text(QStringLiteral("Title")), QStringLiteral("Ünïcode title"));
  // Stored at 72 dpi, as every capture's picture is.
  EXPECT_EQ(back.dotsPerMeterX(), 2835);

  QImage stamped = picture;
  stamped.setDotsPerMeterX(2835);
  stamped.setDotsPerMeterY(2835);
  const QByteArray general = qtPng(stamped);
  EXPECT_EQ(CapturePng::ancillaryChunks(*ours), CapturePng::ancillaryChunks(general));
  // The same filters and level: about the general writer's bytes, the bands' fresh starts aside.
  EXPECT_LT(double(ours->size()), general.size() * 1.02);
}

}  // namespace
}  // namespace pictavo
