#include "capture/store/thumbnail_decoders.h"

#include "platform/testing/event_loop.h"

#include <QColorSpace>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

namespace pictavo {
namespace {

using Request = ThumbnailDecoders::Request;

std::unique_ptr<Request> requestFor(const char* file, std::function<void(std::optional<QImage>)> done,
                                    std::shared_ptr<BackgroundOperation> operation = nullptr) {
  auto request = std::make_unique<Request>();
  request->file = file;
  request->maxPixelSize = 64;
  request->operation = operation ? std::move(operation) : std::make_shared<BackgroundOperation>();
  request->done = std::move(done);
  return request;
}

QImage gradient(QImage::Format format, QSize size) {
  QImage image(size, QImage::Format_ARGB32);
  for (int y = 0; y < size.height(); ++y)
    for (int x = 0; x < size.width(); ++x) image.setPixel(x, y, qRgba(x * 7, y * 5, (x + y) * 3, 40 + x % 200));
  return image.convertToFormat(format);
}

// Every kind of picture a decoder gives comes to the main thread as it was decoded: its pixels, rows, colour table
// and colour space.
TEST(ThumbnailDecodersTest, PicturesComeAsTheyWereDecoded) {
  QImage indexed(13, 7, QImage::Format_Indexed8);
  indexed.setColorTable({qRgb(255, 0, 0), qRgb(0, 128, 0), qRgba(0, 0, 255, 90)});
  for (int y = 0; y < indexed.height(); ++y)
    for (int x = 0; x < indexed.width(); ++x) indexed.setPixel(x, y, uint((x + y) % 3));
  QImage wideGamut = gradient(QImage::Format_RGB32, {40, 30});
  wideGamut.setColorSpace(QColorSpace(QColorSpace::DisplayP3));
  const std::map<std::string, QImage> pictures = {
      {"opaque.png", gradient(QImage::Format_RGB32, {64, 48})},
      {"translucent.png", gradient(QImage::Format_ARGB32_Premultiplied, {17, 33})},
      {"odd rows.png", gradient(QImage::Format_RGB888, {31, 9})},  // rows padded to four bytes
      {"grey.png", gradient(QImage::Format_Grayscale8, {5, 5})},
      {"palette.png", indexed},
      {"wide gamut.png", wideGamut},
  };
  ThumbnailDecoders decoders(3, [&](const std::filesystem::path& file, std::optional<int>) -> std::optional<QImage> {
    return pictures.at(file.string());
  });
  std::map<std::string, std::optional<QImage>> answers;
  for (const auto& [file, picture] : pictures)
    decoders.submit(requestFor(file.c_str(), [&answers, file](std::optional<QImage> image) { answers[file] = image; }));
  ASSERT_TRUE(processEventsUntil([&] { return answers.size() == pictures.size(); }));
  for (const auto& [file, picture] : pictures) {
    ASSERT_TRUE(answers[file]) << file;
    const QImage& image = *answers[file];
    EXPECT_EQ(image.format(), picture.format()) << file;
    EXPECT_EQ(image.size(), picture.size()) << file;
    EXPECT_EQ(image.colorTable(), picture.colorTable()) << file;
    EXPECT_EQ(image.colorSpace(), picture.colorSpace()) << file;
    EXPECT_TRUE(image == picture) << file;
    // A change to a copy leaves the picture as it came.
    QImage changed = image;
    changed.bits()[0] ^= 0x5A;
    EXPECT_FALSE(changed == picture) << file;
    EXPECT_TRUE(image == picture) << file;
  }
}

TEST(ThumbnailDecodersTest, UnreadablePicturesAnswerNothing) {
  ThumbnailDecoders decoders(1, [](const std::filesystem::path&, std::optional<int>) -> std::optional<QImage> {
    return std::nullopt;
  });
  std::optional<std::optional<QImage>> answer;
  decoders.submit(requestFor("missing.png", [&](std::optional<QImage> image) { answer = image; }));
  ASSERT_TRUE(processEventsUntil([&] { return answer.has_value(); }));
  EXPECT_FALSE(*answer);
}

// A decoder, ten nice steps down, may be put off while it holds the queue's lock: the interface thread hands the
// request over later instead of sleeping until that decoder gets a core.
TEST(ThumbnailDecodersTest, SubmittingNeverWaitsForADecoderHoldingTheQueue) {
  ThumbnailDecoders decoders(1, [](const std::filesystem::path&, std::optional<int>) -> std::optional<QImage> {
    return gradient(QImage::Format_RGB32, {8, 8});
  });
  std::mutex gate;
  std::condition_variable changed;
  bool holding = false, submitted = false, released = false;
  std::thread holder([&] {
    std::lock_guard queue(decoders.queueLockForTesting());
    std::unique_lock lock(gate);
    holding = true;
    changed.notify_all();
    // Bounded so that a submit that does wait ends the test as a failure, not a hang.
    changed.wait_for(lock, std::chrono::seconds(20), [&] { return submitted; });
    released = true;
  });
  {
    std::unique_lock lock(gate);
    changed.wait(lock, [&] { return holding; });
  }
  std::optional<QImage> answer;
  decoders.submit(requestFor("held.png", [&](std::optional<QImage> image) { answer = image; }));
  bool releasedBeforeSubmitReturned = false;
  {
    std::lock_guard lock(gate);
    releasedBeforeSubmitReturned = released;
    submitted = true;
    changed.notify_all();
  }
  holder.join();
  EXPECT_FALSE(releasedBeforeSubmitReturned);
  ASSERT_TRUE(processEventsUntil([&] { return answer.has_value(); }));
  EXPECT_EQ(answer->size(), QSize(8, 8));
}

// Cancelled requests are not decoded and answer nothing; decoders that go with requests queued, decoded or being
// decoded answer none of them and leave nothing behind.
TEST(ThumbnailDecodersTest, CancelledAndAbandonedRequestsAnswerNothing) {
  std::mutex gate;
  std::condition_variable opened;
  bool open = false;
  std::atomic<int> decoded{0};
  int answered = 0;
  {
    ThumbnailDecoders decoders(1, [&](const std::filesystem::path& file, std::optional<int>) -> std::optional<QImage> {
      if (file == "first.png") {
        std::unique_lock lock(gate);
        opened.wait(lock, [&] { return open; });
      }
      ++decoded;
      return gradient(QImage::Format_RGB32, {8, 8});
    });
    const auto cancelled = std::make_shared<BackgroundOperation>();
    decoders.submit(requestFor("first.png", [&](std::optional<QImage>) { ++answered; }));
    decoders.submit(requestFor("cancelled.png", [&](std::optional<QImage>) { ++answered; }, cancelled));
    cancelled->cancel();
    for (const char* file : {"a.png", "b.png", "c.png"})
      decoders.submit(requestFor(file, [&](std::optional<QImage>) { ++answered; }));
    {
      std::lock_guard lock(gate);
      open = true;
    }
    opened.notify_all();
    decoders.waitForDone();
    EXPECT_EQ(decoded.load(), 4);  // all but the cancelled one
    // Decoded, and never taken by the main loop: the decoders go first.
  }
  EXPECT_EQ(answered, 0);
}

}  // namespace
}  // namespace pictavo
