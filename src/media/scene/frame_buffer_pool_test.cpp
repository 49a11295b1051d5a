#include "media/scene/frame_buffer_pool.h"

#include <gtest/gtest.h>

namespace pictavo {
namespace {

TEST(FrameBufferPool, ABufferReturnsWhenItsLastPictureGoes) {
  FrameBufferPool pool(2);
  QImage first = pool.take({64, 48});
  ASSERT_FALSE(first.isNull());
  EXPECT_EQ(first.format(), QImage::Format_ARGB32_Premultiplied);
  EXPECT_EQ(first.bytesPerLine() % 64, 0);
  first.fill(Qt::red);
  const uchar* bits = first.constBits();
  QImage copy = first;
  first = QImage();
  // A copy still shows it: the next picture gets a buffer of its own.
  const QImage second = pool.take({64, 48});
  EXPECT_NE(second.constBits(), bits);
  EXPECT_EQ(copy.pixelColor(10, 10), QColor(Qt::red));
  copy = QImage();
  EXPECT_EQ(pool.take({64, 48}).constBits(), bits);
}

TEST(FrameBufferPool, KeepsAtMostItsCount) {
  FrameBufferPool pool(1);
  QImage a = pool.take({32, 32}), b = pool.take({32, 32});
  const uchar* kept = a.constBits();
  a = QImage();
  b = QImage();  // one more than the pool keeps
  EXPECT_EQ(pool.take({32, 32}).constBits(), kept);
}

TEST(FrameBufferPool, PicturesOutliveThePoolAndAreWritable) {
  QImage kept;
  {
    FrameBufferPool pool(4);
    kept = pool.take({20, 10});
  }
  kept.fill(Qt::blue);
  EXPECT_EQ(kept.pixelColor(19, 9), QColor(Qt::blue));
}

}  // namespace
}  // namespace pictavo
