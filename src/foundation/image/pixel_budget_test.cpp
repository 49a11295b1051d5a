#include "foundation/image/pixel_budget.h"

#include "foundation/image/heic_decoder.h"
#include "foundation/image/image_encoder.h"
#include "platform/testing/source_path.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>

#include <gtest/gtest.h>

#include <functional>

namespace pictavo {
namespace {

QByteArray fixture(const char* name) {
  QFile file(QString::fromStdString((testsupport::sourceFolder(__FILE__) / "testdata" / name).string()));
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
  return file.readAll();
}

void putBE16(QByteArray& bytes, qsizetype at, int value) {
  bytes[at] = char(value >> 8);
  bytes[at + 1] = char(value);
}

// A real JPEG whose frame header then declares another size; its data stays 16 x 16.
QByteArray jpegDeclaring(int width, int height) {
  QImage picture(16, 16, QImage::Format_RGB32);
  picture.fill(Qt::darkCyan);
  QByteArray jpeg;
  QBuffer buffer(&jpeg);
  buffer.open(QIODevice::WriteOnly);
  EXPECT_TRUE(picture.save(&buffer, "jpg"));
  const qsizetype frame = jpeg.indexOf("\xFF\xC0");
  putBE16(jpeg, frame + 5, height);
  putBE16(jpeg, frame + 7, width);
  return jpeg;
}

// A GIF's logical screen is what its reader allocates for.
QByteArray gifDeclaring(int width, int height) {
  QByteArray gif("GIF89a");
  gif += char(width & 0xFF);
  gif += char(width >> 8);
  gif += char(height & 0xFF);
  gif += char(height >> 8);
  gif += QByteArray("\x80\x00\x00\x00\x00\x00\xFF\xFF\xFF", 9);  // a two-colour table
  gif += QByteArray("\x2C\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00\x3B", 16);
  return gif;
}

struct HostileRow {
  const char* name;
  std::function<QByteArray()> bytes;
};

// Refused from the declared size even when something else has lifted Qt's own limit.
TEST(PixelBudgetTest, DeclaredSizesPastTheBudgetAreNeverDecoded) {
  EXPECT_EQ(PixelBudget::decode(jpegDeclaring(16, 16)).size(), QSize(16, 16));
  const int limit = QImageReader::allocationLimit();
  QImageReader::setAllocationLimit(0);
  const HostileRow rows[] = {
      {"JPEG 65000 x 65000", [] { return jpegDeclaring(65000, 65000); }},
      {"JPEG 60001 x 2", [] { return jpegDeclaring(60'001, 2); }},
      {"JPEG 10001 x 10000", [] { return jpegDeclaring(10'001, 10'000); }},
      {"GIF 65535 x 65535", [] { return gifDeclaring(65535, 65535); }},
      {"HEIC cut short", [] { return fixture("two_colours.heic").left(300); }},
      {"HEIC header alone", [] { return fixture("two_colours.heic").left(24); }},
  };
  for (const HostileRow& row : rows) EXPECT_TRUE(PixelBudget::decode(row.bytes()).isNull()) << row.name;
  QImageReader::setAllocationLimit(limit);
  EXPECT_EQ(PixelBudget::decode(gifDeclaring(1, 1)).size(), QSize(1, 1));
}

TEST(PixelBudgetTest, BudgetEdges) {
  EXPECT_TRUE(PixelBudget::fits(10'000, 10'000));
  EXPECT_FALSE(PixelBudget::fits(10'001, 10'000));
  EXPECT_TRUE(PixelBudget::fits(60'000, 1'666));
  EXPECT_FALSE(PixelBudget::fits(60'001, 1));
  EXPECT_FALSE(PixelBudget::fits(0, 5));
  EXPECT_FALSE(PixelBudget::fits(QSize()));
}

// Made by libheif's own heif-enc: a red half and a blue half.
TEST(PixelBudgetTest, HeicFromAnotherEncoderDecodes) {
  const QByteArray heic = fixture("two_colours.heic");
  ASSERT_TRUE(HeicDecoder::recognizes(heic));
  const QImage image = PixelBudget::decode(heic);
  ASSERT_EQ(image.size(), QSize(64, 32));
  const QColor left = image.pixelColor(8, 16), right = image.pixelColor(56, 16);
  EXPECT_NEAR(left.red(), 0xE0, 12);
  EXPECT_NEAR(left.blue(), 0x20, 12);
  EXPECT_NEAR(right.red(), 0x20, 12);
  EXPECT_NEAR(right.blue(), 0xE0, 12);
}

TEST(PixelBudgetTest, OurOwnHeicReadsBackWithItsAlpha) {
  QImage picture(40, 24, QImage::Format_ARGB32);
  picture.fill(QColor(200, 100, 50, 128));
  const auto heic = ImageEncoder::encode(picture, ImageFormat::heic, false, 0.9);
  ASSERT_TRUE(heic);
  const QImage image = PixelBudget::decode(*heic);
  ASSERT_EQ(image.size(), picture.size());
  EXPECT_TRUE(image.hasAlphaChannel());
  EXPECT_NEAR(image.pixelColor(20, 12).alpha(), 128, 8);
  EXPECT_FALSE(HeicDecoder::recognizes(jpegDeclaring(16, 16)));
}

}  // namespace
}  // namespace pictavo
