#include "platform/x11/image_buffer_pool.h"
#include "platform/testing/event_loop.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace pictavo::x11 {
namespace {

using namespace std::chrono_literals;

const QSize kScreen(1920, 1080);

ImageBufferPool::Limits limits(std::size_t kept, std::chrono::milliseconds idle) {
  ImageBufferPool::Limits l;
  l.kept = kept;
  l.idle = idle;
  return l;
}

TEST(ImageBufferPoolTest, TheNextPictureReusesAFreedBufferThatFitsIt) {
  struct Row {
    const char* name;
    QSize first;
    QSize second;
    bool reused;
  };
  const Row rows[] = {
      {"same size", kScreen, kScreen, true},
      {"a little smaller", kScreen, QSize(1600, 900), true},
      {"less than half", kScreen, QSize(900, 900), false},
      {"larger", QSize(1600, 900), kScreen, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ImageBufferPool pool(limits(2, 1h));
    QImage first = pool.image(row.first, QImage::Format_RGB32);
    ASSERT_EQ(first.size(), row.first);
    const uchar* address = first.constBits();
    first = QImage();
    ASSERT_TRUE(processEventsUntil([&] { return pool.freeBuffers() == 1; }));
    const QImage second = pool.image(row.second, QImage::Format_RGB32);
    ASSERT_EQ(second.size(), row.second);
    EXPECT_EQ(second.constBits() == address, row.reused);
    EXPECT_EQ(pool.buffersInUse(), 1u);
  }
}

TEST(ImageBufferPoolTest, APictureStillHeldIsNeverHandedOutAgain) {
  ImageBufferPool pool(limits(2, 1h));
  QImage grabbed = pool.image(kScreen, QImage::Format_RGB32);
  grabbed.fill(Qt::red);
  // The history's copy outlives the grab's own.
  const QImage kept = grabbed;
  grabbed = QImage();
  QImage later = pool.image(kScreen, QImage::Format_RGB32);
  EXPECT_NE(later.constBits(), kept.constBits());
  later.fill(Qt::blue);
  EXPECT_EQ(kept.pixel(0, 0), QColor(Qt::red).rgb());
  EXPECT_EQ(kept.pixel(1919, 1079), QColor(Qt::red).rgb());

  // A copy that is painted on takes pixels of its own and leaves the kept one alone.
  QImage edited = kept;
  edited.fill(Qt::green);
  EXPECT_NE(edited.constBits(), kept.constBits());
  EXPECT_EQ(kept.pixel(5, 5), QColor(Qt::red).rgb());

  // Only once the last copy is gone does the buffer come back.
  const uchar* address = kept.constBits();
  EXPECT_EQ(pool.freeBuffers(), 0u);
  later = QImage();
  ASSERT_TRUE(processEventsUntil([&] { return pool.freeBuffers() == 1; }));
  EXPECT_NE(pool.image(kScreen, QImage::Format_RGB32).constBits(), address);
}

TEST(ImageBufferPoolTest, AtMostTheKeptNumberOfFreeBuffersIsHeld) {
  ImageBufferPool pool(limits(2, 1h));
  {
    std::vector<QImage> many;
    for (int i = 0; i < 5; ++i) many.push_back(pool.image(kScreen, QImage::Format_RGB32));
    EXPECT_EQ(pool.buffersInUse(), 5u);
  }
  EXPECT_TRUE(processEventsUntil([&] { return pool.freeBuffers() == 2; }));
  EXPECT_EQ(pool.buffersInUse(), 0u);
}

TEST(ImageBufferPoolTest, FreeBuffersAreGivenBackOnceIdle) {
  ImageBufferPool pool(limits(2, 300ms));
  pool.image(kScreen, QImage::Format_RGB32);
  pool.image(QSize(800, 600), QImage::Format_ARGB32_Premultiplied);
  EXPECT_TRUE(processEventsUntil([&] { return pool.freeBuffers() == 0; }));
  // And the pool maps afresh afterwards.
  QImage next = pool.image(kScreen, QImage::Format_RGB32);
  next.fill(Qt::white);
  EXPECT_EQ(next.pixel(100, 100), QColor(Qt::white).rgb());
}

TEST(ImageBufferPoolTest, SmallOrEmptyPicturesAreOrdinary) {
  ImageBufferPool pool(limits(2, 1h));
  const QImage small = pool.image(QSize(200, 100), QImage::Format_RGB32);
  EXPECT_EQ(small.size(), QSize(200, 100));
  EXPECT_EQ(pool.buffersInUse(), 0u);
  EXPECT_TRUE(pool.image(QSize(0, 1080), QImage::Format_RGB32).isNull());
  EXPECT_TRUE(pool.image(QSize(1 << 30, 1 << 30), QImage::Format_RGB32).isNull());
}

TEST(ImageBufferPoolTest, PicturesMayOutliveThePoolAndBeDroppedOnAnyThread) {
  std::vector<QImage> survivors;
  {
    ImageBufferPool pool(limits(1, 1h));
    std::vector<std::thread> workers;
    std::vector<QImage> made(4);
    for (int t = 0; t < 4; ++t) {
      workers.emplace_back([&pool, &made, t] {
        for (int i = 0; i < 20; ++i) {
          QImage image = pool.image(kScreen, QImage::Format_RGB32);
          image.fill(QColor(t * 40, i, 0));
          if (i == 19) made[t] = image;
        }
      });
    }
    for (std::thread& w : workers) w.join();
    for (int t = 0; t < 4; ++t) EXPECT_EQ(made[t].pixel(7, 7), QColor(t * 40, 19, 0).rgb());
    survivors = made;
  }
  EXPECT_EQ(survivors[2].pixel(1919, 1079), QColor(80, 19, 0).rgb());
  std::thread([&] { survivors.clear(); }).join();
}

}  // namespace
}  // namespace pictavo::x11
