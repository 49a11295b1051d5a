#include "capture/store/recording_media.h"

#include "capture/store/recording_test_media.h"
#include "capture/store/store_test_support.h"
#include "platform/dispatch/dispatch_queue.h"

#include <gtest/gtest.h>

#include <QDir>

namespace pictavo {
namespace {

using namespace testsupport;

std::filesystem::path mediaFolder() { return std::filesystem::path(QDir::tempPath().toStdString()) / "media"; }

TEST(RecordingMediaTest, MovieFactsMatchFFprobe) {
  struct Case {
    int width, height, rate;
    double seconds;
    QSize poster;
  };
  const Case cases[] = {{320, 240, 25, 1.0, {320, 240}}, {1280, 720, 30, 0.5, {640, 360}}, {240, 800, 15, 2.0, {192, 640}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    const auto file = mediaFolder() / QStringLiteral("movie-%1.mp4").arg(c.width).toStdString();
    ASSERT_TRUE(makeMovie(file, c.width, c.height, c.rate, c.seconds));
    const RecordingMedia::Info info = RecordingMedia::readInfo(file);
    ASSERT_TRUE(info.duration && info.pixelSize && info.framesPerSecond && info.poster);
    EXPECT_NEAR(*info.duration, probe(file, "duration").value(), 1e-3);
    EXPECT_EQ(info.pixelSize->width(), probe(file, "width").value());
    EXPECT_EQ(info.pixelSize->height(), probe(file, "height").value());
    EXPECT_NEAR(*info.framesPerSecond, probe(file, "avg_frame_rate").value(), 1e-3);
    EXPECT_EQ(info.poster->size(), c.poster);
  }
}

TEST(RecordingMediaTest, AQuarterTurnedMovieHasTheSizeItIsShownAt) {
  const auto plain = mediaFolder() / "upright.mp4";
  const auto turned = mediaFolder() / "turned.mp4";
  ASSERT_TRUE(makeMovie(plain, 320, 240, 10, 1));
  ASSERT_TRUE(runTool(QStringLiteral("ffmpeg"), {"-v", "error", "-y", "-i", pathText(plain), "-c", "copy",
                                                 "-metadata:s:v:0", "rotate=90", pathText(turned)}));
  const RecordingMedia::Info info = RecordingMedia::readInfo(turned);
  ASSERT_TRUE(info.pixelSize && info.poster);
  EXPECT_EQ(*info.pixelSize, QSizeF(240, 320));
  EXPECT_EQ(info.poster->size(), QSize(240, 320));
}

TEST(RecordingMediaTest, PosterIsTheFirstFrame) {
  // testsrc draws a frame counter; the first frame differs from the one a second later.
  const auto file = mediaFolder() / "poster.mp4";
  ASSERT_TRUE(makeMovie(file, 320, 240, 10, 2));
  const RecordingMedia::Info info = RecordingMedia::readInfo(file);
  const auto frames = RecordingMedia::readFrames(file, 2, 2.0, 640);
  ASSERT_TRUE(info.poster && frames[0] && frames[1]);
  EXPECT_EQ(info.poster->convertToFormat(QImage::Format_RGBA8888), frames[0]->convertToFormat(QImage::Format_RGBA8888));
  EXPECT_NE(frames[0]->convertToFormat(QImage::Format_RGBA8888), frames[1]->convertToFormat(QImage::Format_RGBA8888));
}

TEST(RecordingMediaTest, SoundOnlyMovieHasADurationAndNothingElse) {
  const auto file = mediaFolder() / "sound.mp4";
  ASSERT_TRUE(makeSoundOnlyMovie(file, 1));
  const RecordingMedia::Info info = RecordingMedia::readInfo(file);
  ASSERT_TRUE(info.duration);
  EXPECT_NEAR(*info.duration, probe(file, "duration").value(), 1e-3);
  EXPECT_FALSE(info.pixelSize);
  EXPECT_FALSE(info.framesPerSecond);
  EXPECT_FALSE(info.poster);
}

TEST(RecordingMediaTest, FFmpegGIFFactsMatchFFprobe) {
  const auto file = mediaFolder() / "pattern.gif";
  ASSERT_TRUE(makeFFmpegGIF(file, 160, 120, 10, 1));
  const RecordingMedia::Info info = RecordingMedia::readInfo(file);
  ASSERT_TRUE(info.duration && info.pixelSize && info.framesPerSecond && info.poster);
  EXPECT_NEAR(*info.duration, probe(file, "duration").value(), 1e-6);
  EXPECT_EQ(*info.framesPerSecond, 10.0);
  EXPECT_EQ(*info.pixelSize, QSizeF(160, 120));
  EXPECT_EQ(info.poster->size(), QSize(160, 120));
}

TEST(RecordingMediaTest, GIFDelayRules) {
  struct Case {
    const char* name;
    std::vector<int> delays;  // hundredths; -1: no control block
    double duration;
    std::optional<double> rate;
  };
  const Case cases[] = {
      {"zero delays play as a tenth", std::vector<int>(10, 0), 1.0, 10.0},
      {"one-hundredth delays play as a tenth", std::vector<int>(10, 1), 1.0, 10.0},
      {"two hundredths are kept", {2, 2}, 0.04, 50.0},
      {"rate rounds to one place", {10, 10, 13}, 0.33, 9.1},
      {"one frame has no rate", {25}, 0.25, std::nullopt},
      {"one frame without a delay", {-1}, 0.1, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto file = mediaFolder() / "delays.gif";
    std::vector<unsigned> colours;
    for (std::size_t i = 0; i < c.delays.size(); ++i) colours.push_back(0x102030u * unsigned(i + 1));
    ASSERT_TRUE(writeSolidGIF(file, 8, 6, colours, c.delays));
    const RecordingMedia::Info info = RecordingMedia::readInfo(file);
    ASSERT_TRUE(info.duration);
    EXPECT_NEAR(*info.duration, c.duration, 1e-9);
    EXPECT_EQ(info.framesPerSecond, c.rate);
    EXPECT_EQ(info.pixelSize, QSizeF(8, 6));
  }
}

TEST(RecordingMediaTest, ExtensionAloneChoosesTheReader) {
  const auto gif = mediaFolder() / "CAPS.GIF";
  ASSERT_TRUE(writeSolidGIF(gif, 4, 4, {0xFF0000, 0x00FF00}, {5, 5}));
  EXPECT_EQ(RecordingMedia::readInfo(gif).framesPerSecond, 20.0);
  EXPECT_TRUE(RecordingMedia::isGIF("a/b.Gif"));
  EXPECT_FALSE(RecordingMedia::isGIF("a/gif.mp4"));
  EXPECT_FALSE(RecordingMedia::isGIF("a/gif"));
}

TEST(RecordingMediaTest, GIFFilmstripTakesImagesByIndex) {
  struct Case {
    int images, count;
    std::vector<int> taken;
  };
  const Case cases[] = {{10, 4, {0, 2, 5, 7}}, {2, 4, {0, 0, 1, 1}}, {3, 0, {0}}, {3, 1, {0}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.images * 100 + c.count);
    std::vector<unsigned> colours;
    for (int i = 0; i < c.images; ++i) colours.push_back(0x000010u * unsigned(i + 1) + 0x800000u);
    const auto file = mediaFolder() / "strip.gif";
    ASSERT_TRUE(writeSolidGIF(file, 20, 10, colours, std::vector<int>(std::size_t(c.images), 10)));
    const auto frames = RecordingMedia::readFrames(file, c.count, 99, 10.9);
    ASSERT_EQ(frames.size(), c.taken.size());
    for (std::size_t j = 0; j < frames.size(); ++j) {
      ASSERT_TRUE(frames[j]);
      EXPECT_EQ(frames[j]->size(), QSize(10, 5));  // fitted into the size truncated to whole pixels
      EXPECT_EQ(frames[j]->pixel(5, 2) & 0xFFFFFF, colours[std::size_t(c.taken[j])]) << j;
    }
  }
}

TEST(RecordingMediaTest, FilmstripTimesNeverReachTheEnd) {
  EXPECT_EQ(RecordingMedia::frameTimes(4, 2.0), (std::vector<double>{0, 0.5, 1.0, 1.5}));
  EXPECT_EQ(RecordingMedia::frameTimes(0, 2.0), (std::vector<double>{0}));
  EXPECT_EQ(RecordingMedia::frameTimes(-3, 2.0), (std::vector<double>{0}));
}

TEST(RecordingMediaTest, MovieFilmstripFramesArriveOnTheMainThread) {
  const auto file = mediaFolder() / "strip.mp4";
  ASSERT_TRUE(makeMovie(file, 640, 480, 10, 2));
  std::optional<std::vector<std::optional<QImage>>> got;
  bool onMain = false;
  RecordingMedia::frames(file, 4, 2.0, 160, [&](std::vector<std::optional<QImage>> frames) {
    onMain = MainQueue::isMainThread();
    got = std::move(frames);
  });
  ASSERT_TRUE(processEventsUntil([&] { return got.has_value(); }));
  EXPECT_TRUE(onMain);
  ASSERT_EQ(got->size(), 4u);
  for (const auto& frame : *got) {
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->size(), QSize(160, 120));
  }
}

TEST(RecordingMediaTest, UnreadableFileGivesNothing) {
  const auto folder = mediaFolder();
  std::filesystem::create_directories(folder);
  for (const char* name : {"broken.mp4", "broken.gif", "missing.mp4", "missing.gif"}) {
    SCOPED_TRACE(name);
    const auto file = folder / name;
    if (std::string_view(name).starts_with("broken")) {
      std::FILE* out = std::fopen(file.c_str(), "wb");
      std::fputs("not a recording at all", out);
      std::fclose(out);
    }
    std::optional<RecordingMedia::Info> info;
    std::atomic<bool> done = false;
    RecordingMedia::info(file, [&](RecordingMedia::Info answer) {
      EXPECT_FALSE(MainQueue::isMainThread());
      info = std::move(answer);
      done = true;
    });
    ASSERT_TRUE(processEventsUntil([&] { return done.load(); }));
    EXPECT_FALSE(info->duration || info->pixelSize || info->framesPerSecond || info->poster);
    const auto frames = RecordingMedia::readFrames(file, 3, 1.0, 100);
    EXPECT_EQ(frames, (std::vector<std::optional<QImage>>(3)));
  }
}

}  // namespace
}  // namespace pictavo
