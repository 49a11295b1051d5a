#include "capture/store/encoded_pixels.h"

#include <QBuffer>

#include <gtest/gtest.h>

namespace pictavo {
namespace {

QByteArray pngOf(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

class EncodedPixelsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EncodedPixels::setClockForTesting([this] { return now; });
  }
  void TearDown() override { EncodedPixels::setClockForTesting({}); }
  double now = 1000;
};

TEST_F(EncodedPixelsTest, HitsOnlyTheSameBufferWithinThreeSeconds) {
  QImage picture(40, 30, QImage::Format_ARGB32);
  picture.fill(Qt::red);
  const QByteArray png = pngOf(picture);
  const QUuid id = QUuid::createUuid();
  EncodedPixels::store(picture, png, id);

  const QByteArray sharedCopy = png;  // a copy of the document shares the buffer
  now += 2.9;
  EXPECT_TRUE(EncodedPixels::image(id, sharedCopy).has_value());
  const QByteArray readBack(png.constData(), png.size());  // same bytes, another buffer
  EXPECT_FALSE(EncodedPixels::image(id, readBack).has_value());
  EXPECT_FALSE(EncodedPixels::image(QUuid::createUuid(), png).has_value());
  now += 0.2;  // 3.1 s after storing
  EXPECT_FALSE(EncodedPixels::image(id, png).has_value());
}

TEST_F(EncodedPixelsTest, KeepsTheLastTwoAndRefusesHugeOrTinyInput) {
  QImage picture(20, 20, QImage::Format_ARGB32);
  picture.fill(Qt::blue);
  std::vector<QByteArray> pngs;
  std::vector<QUuid> ids;
  for (int i = 0; i < 3; ++i) {
    pngs.push_back(pngOf(picture));
    ids.push_back(QUuid::createUuid());
    EncodedPixels::store(picture, pngs.back(), ids.back());
  }
  EXPECT_FALSE(EncodedPixels::image(ids[0], pngs[0]));
  EXPECT_TRUE(EncodedPixels::image(ids[1], pngs[1]));
  EXPECT_TRUE(EncodedPixels::image(ids[2], pngs[2]));

  // A second store under one id replaces the first.
  const QByteArray replacement = pngOf(picture);
  EncodedPixels::store(picture, replacement, ids[2]);
  EXPECT_FALSE(EncodedPixels::image(ids[2], pngs[2]));
  EXPECT_TRUE(EncodedPixels::image(ids[2], replacement));

  const QImage huge(5000, 4000, QImage::Format_Grayscale8);  // 20,000,000 pixels
  const QUuid hugeId = QUuid::createUuid();
  EncodedPixels::store(huge, replacement, hugeId);
  EXPECT_FALSE(EncodedPixels::image(hugeId, replacement));
  const QByteArray tiny(64, 'x');
  EncodedPixels::store(picture, tiny, hugeId);
  EXPECT_FALSE(EncodedPixels::image(hugeId, tiny));

  now += 3.5;
  EncodedPixels::prune();
  EXPECT_EQ(EncodedPixels::countForTesting(), 0);
}

}  // namespace
}  // namespace pictavo
