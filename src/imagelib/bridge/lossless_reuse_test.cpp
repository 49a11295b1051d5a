#include "imagelib/bridge/lossless_reuse.h"

#include "imagelib/bridge/image_compressor.h"
#include "platform/files/file_ops.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <QTemporaryDir>

namespace pictavo {
namespace {

QImage picture() {
  QImage image(160, 90, QImage::Format_RGB32);
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) image.setPixel(x, y, qRgb(x % 7 * 30, y % 5 * 50, (x * y) % 256));
  return image;
}

// The same picture deflated harder (quality 0) or barely (quality 100).
QByteArray pngOf(const QImage& image, int quality) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "png");
  writer.setQuality(quality);
  writer.write(image);
  return bytes;
}

TEST(LosslessReuse, AnOutputIsFoundOnlyForTheSamePictureAndChunks) {
  const QByteArray copied = pngOf(picture(), 0);
  const QByteArray output = QByteArrayLiteral("the copy's output");
  QImage onePixel = picture();
  onePixel.setPixel(80, 45, qRgb(1, 2, 3));
  QImage denser = picture();
  denser.setDotsPerMeterX(5669);
  denser.setDotsPerMeterY(5669);
  QImage described = picture();
  described.setText(QStringLiteral("Title"), QStringLiteral("a capture"));
  struct Case {
    const char* name;
    QByteArray input;
    int quality;
    bool found;
  };
  const Case cases[] = {
      {"the same bytes", copied, 100, true},
      {"the same picture deflated otherwise", pngOf(picture(), 100), 100, true},
      {"another quality", copied, 80, false},
      {"one pixel changed", pngOf(onePixel, 0), 100, false},
      {"another density", pngOf(denser, 0), 100, false},
      {"a text chunk more", pngOf(described, 0), 100, false},
  };
  const LosslessReuse::Waiting waiting;
  LosslessReuse::keep(copied, 100, output);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(LosslessReuse::find(c.input, c.quality), c.found ? std::optional(output) : std::nullopt);
  }
}

TEST(LosslessReuse, NothingIsKeptUnlessAFileWaits) {
  const QByteArray copied = pngOf(picture(), 0);
  LosslessReuse::keep(copied, 100, QByteArrayLiteral("unseen"));
  EXPECT_EQ(LosslessReuse::find(copied, 100), std::nullopt);
  {
    const LosslessReuse::Waiting waiting;
    LosslessReuse::keep(copied, 100, QByteArrayLiteral("seen"));
    EXPECT_EQ(LosslessReuse::find(copied, 100), QByteArrayLiteral("seen"));
  }
  const LosslessReuse::Waiting later;
  EXPECT_EQ(LosslessReuse::find(copied, 100), std::nullopt);
}

// The saved file takes the copy's output as it stands: here a stand-in that the library would not have made.
TEST(LosslessReuse, ASavedFileOfTheCopiedPictureTakesTheCopysOutput) {
  QTemporaryDir dir;
  const std::filesystem::path file = dir.path().toStdString() + "/shot.png";
  const QByteArray saved = pngOf(picture(), 100);
  FileOps::writeAtomically(file, std::as_bytes(std::span(saved.constData(), size_t(saved.size()))), 0644).value();
  const QByteArray copied = pngOf(picture(), 50);
  const QByteArray standIn = pngOf(picture(), 0);
  ASSERT_LT(standIn.size(), saved.size());
  const LosslessReuse::Waiting waiting;
  LosslessReuse::keep(copied, 80, standIn);
  const auto outcome = ImageCompressor::rewriteFile(file, {80, true});
  ASSERT_TRUE(outcome);
  EXPECT_EQ(outcome->data, standIn);
  EXPECT_EQ(QByteArray::fromStdString(FileOps::readFile(file).value()), standIn);
}

}  // namespace
}  // namespace pictavo
