#include "capture/store/thumbnail_loader.h"

#include "capture/store/store_test_support.h"
#include "platform/dispatch/usable_cores.h"

#include <QDir>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace pictavo {
namespace {

std::filesystem::path pictureFile(const char* name, QSize size) {
  const auto path = std::filesystem::path(QDir::tempPath().toStdString()) / name;
  QImage image(size, QImage::Format_RGB32);
  image.fill(Qt::yellow);
  EXPECT_TRUE(image.save(QString::fromStdString(path.string()), "PNG"));
  return path;
}

TEST(ThumbnailLoaderTest, CacheKeysFollowFileDateAndSize) {
  ThumbnailLoader loader;
  const auto file = pictureFile("thumb.png", {800, 400});
  const QDateTime saved = QDateTime::fromMSecsSinceEpoch(1'760'000'000'123, Qt::UTC);
  EXPECT_EQ(ThumbnailLoader::cacheKey("/a/b.png", saved, 96),
            QStringLiteral("/a/b.png|781692800.123|96"));

  std::optional<QImage> small;
  auto operation = loader.load(file, saved, 96, [&](std::optional<QImage> image) { small = std::move(image); });
  ASSERT_TRUE(operation);
  ASSERT_TRUE(processEventsUntil([&] { return small.has_value(); }));
  EXPECT_EQ(small->size(), QSize(96, 48));

  bool answered = false;
  EXPECT_FALSE(loader.load(file, saved, 96, [&](std::optional<QImage> image) { answered = image.has_value(); }));
  EXPECT_TRUE(answered);  // from the cache, before load() returned

  // The full size is shared by both entry points; another size and a later date miss.
  ASSERT_TRUE(loader.thumbnail(file, saved));
  EXPECT_EQ(loader.cachedCountForTesting(), 2);
  EXPECT_FALSE(loader.load(file, saved, std::nullopt, [](std::optional<QImage>) {}));
  EXPECT_TRUE(loader.load(file, saved, 720, [](std::optional<QImage>) {}));
  EXPECT_TRUE(loader.load(file, saved.addSecs(1), 96, [](std::optional<QImage>) {}));
}

TEST(ThumbnailLoaderTest, ASavedAgainPictureLetsItsEarlierDecodesGo) {
  ThumbnailLoader loader;
  const auto file = pictureFile("saved-again.png", {800, 400});
  const auto other = pictureFile("kept.png", {800, 400});
  const QDateTime saved = QDateTime::fromMSecsSinceEpoch(1'760'000'000'000, Qt::UTC);
  const auto loaded = [&](const std::filesystem::path& path, const QDateTime& date, std::optional<int> size) {
    std::optional<QImage> image;
    if (!loader.load(path, date, size, [&](std::optional<QImage> i) { image = std::move(i); })) return true;
    return processEventsUntil([&] { return image.has_value(); });
  };
  ASSERT_TRUE(loaded(file, saved, 96));
  ASSERT_TRUE(loaded(file, saved, std::nullopt));
  ASSERT_TRUE(loaded(other, saved, 96));
  ASSERT_EQ(loader.cachedCountForTesting(), 3);

  // Saved over: both sizes of the earlier date go, the other file's picture stays.
  ASSERT_TRUE(loaded(file, saved.addSecs(5), 96));
  EXPECT_EQ(loader.cachedCountForTesting(), 2);
  EXPECT_FALSE(loader.load(other, saved, 96, [](std::optional<QImage>) {}));
  EXPECT_FALSE(loader.load(file, saved.addSecs(5), 96, [](std::optional<QImage>) {}));
  // A second size of the new date keeps the first.
  ASSERT_TRUE(loaded(file, saved.addSecs(5), 200));
  EXPECT_EQ(loader.cachedCountForTesting(), 3);
}

TEST(ThumbnailLoaderTest, CancelledAndMissingLoads) {
  ThumbnailLoader loader;
  const QDateTime date = QDateTime::currentDateTimeUtc();
  std::optional<std::optional<QImage>> missing;
  loader.load("/nonexistent/thumbnail.png", date, std::nullopt, [&](std::optional<QImage> image) { missing = image; });
  ASSERT_TRUE(processEventsUntil([&] { return missing.has_value(); }));
  EXPECT_FALSE(missing->has_value());
  EXPECT_EQ(loader.cachedCountForTesting(), 0);

  const auto file = pictureFile("cancel.png", {64, 64});
  bool called = false;
  auto operation = loader.load(file, date, 32, [&](std::optional<QImage>) { called = true; });
  operation->cancel();
  for (int i = 0; i < 30; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  EXPECT_FALSE(called);
}

// The nice values of this process's threads other than the calling one.
std::vector<int> otherThreadsNice() {
  std::vector<int> values;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    const id_t thread = id_t(std::stoi(task.path().filename().string()));
    if (thread != id_t(::gettid())) values.push_back(::getpriority(PRIO_PROCESS, thread));
  }
  return values;
}

TEST(ThumbnailLoaderTest, DecodesRunBelowTheInterfaceThread) {
  ThumbnailLoader loader;
  const int interfaceNice = ::getpriority(PRIO_PROCESS, id_t(::gettid()));
  const auto file = pictureFile("nice.png", {64, 64});
  std::optional<QImage> decoded;
  loader.load(file, QDateTime::currentDateTimeUtc(), 32, [&](std::optional<QImage> image) { decoded = std::move(image); });
  ASSERT_TRUE(processEventsUntil([&] { return decoded.has_value(); }));
  const std::vector<int> nice = otherThreadsNice();
  EXPECT_NE(std::find(nice.begin(), nice.end(), std::min(interfaceNice + 10, 19)), nice.end());
  // The interface thread itself keeps its priority.
  EXPECT_EQ(::getpriority(PRIO_PROCESS, id_t(::gettid())), interfaceNice);
}

// With every core this process may use kept busy at the interface's priority, the decoding threads still get their
// share: the picture comes.
TEST(ThumbnailLoaderTest, APictureComesWhileEveryCoreIsBusy) {
  ThumbnailLoader loader;
  // Large enough that the decode takes a while of a core's time.
  const auto file = pictureFile("busy.png", {3000, 3000});
  std::atomic<bool> stop{false};
  std::atomic<int> spinning{0};
  std::vector<std::thread> spinners;
  for (int i = 0; i < usableCores(); ++i)
    spinners.emplace_back([&stop, &spinning] {
      ++spinning;
      while (!stop.load(std::memory_order_relaxed)) {
      }
    });
  while (spinning.load() < usableCores()) std::this_thread::yield();
  std::optional<QImage> decoded;
  loader.load(file, QDateTime::currentDateTimeUtc(), 32, [&](std::optional<QImage> image) { decoded = std::move(image); });
  const bool came = processEventsUntil([&] { return decoded.has_value(); });
  stop = true;
  for (std::thread& spinner : spinners) spinner.join();
  ASSERT_TRUE(came);
  EXPECT_EQ(decoded->size(), QSize(32, 32));
}

TEST(ThumbnailLoaderTest, SizedLoadsComeUpright) {
  // A JPEG turned a quarter by its orientation tag: 30 wide as stored, 20 wide as shown.
  QImage stored(30, 20, QImage::Format_RGB32);
  stored.fill(Qt::red);
  const auto path = std::filesystem::path(QDir::tempPath().toStdString()) / "sideways.jpg";
  {
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    stored.save(&buffer, "JPEG");
    const char tiff[] = "MM\0*\0\0\0\x08\0\x01\x01\x12\0\x03\0\0\0\x01\0\x06\0\0\0\0\0\0";
    const QByteArray exif = QByteArray("Exif\0\0", 6) + QByteArray(tiff, sizeof tiff - 1);
    QByteArray segment("\xFF\xE1", 2);
    segment.append(char((exif.size() + 2) >> 8)).append(char((exif.size() + 2) & 0xFF)).append(exif);
    jpeg.insert(2, segment);
    QFile out(QString::fromStdString(path.string()));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(jpeg);
  }
  const auto [image, cost] = ThumbnailLoader::decodeImage(path, 15);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->size(), QSize(10, 15));
  EXPECT_EQ(cost, image->bytesPerLine() * image->height());
}

}  // namespace
}  // namespace pictavo
