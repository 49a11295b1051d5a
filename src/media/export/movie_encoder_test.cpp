#include "media/export/movie_encoder.h"

#include "media/export/video_export_test_support.h"
#include "platform/testing/source_path.h"

extern "C" {
#include <libswscale/swscale.h>
}

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <optional>
#include <latch>
#include <thread>
#include <vector>

namespace pictavo {
namespace {

using namespace exporttest;

// The frame as 8-bit 4:2:0 planes, BT.709 limited range, by swscale's accurate bilinear conversion: the reference
// the encoder's own conversion is held to.
QByteArray accurateYUV(const QImage& frame) {
  const int w = frame.width(), h = frame.height();
  QByteArray planes(w * h * 3 / 2, Qt::Uninitialized);
  auto* y = reinterpret_cast<uint8_t*>(planes.data());
  uint8_t* to[4] = {y, y + w * h, y + w * h * 5 / 4, nullptr};
  const int toStrides[4] = {w, w / 2, w / 2, 0};
  const uint8_t* from[4] = {frame.constBits(), nullptr, nullptr, nullptr};
  const int fromStrides[4] = {int(frame.bytesPerLine()), 0, 0, 0};
  SwsContext* scaler = sws_getContext(w, h, AV_PIX_FMT_BGRA, w, h, AV_PIX_FMT_YUV420P,
                                      SWS_BILINEAR | SWS_ACCURATE_RND, nullptr, nullptr, nullptr);
  sws_setColorspaceDetails(scaler, sws_getCoefficients(SWS_CS_DEFAULT), 1, sws_getCoefficients(SWS_CS_ITU709), 0, 0,
                           1 << 16, 1 << 16);
  sws_scale(scaler, from, fromStrides, 0, h, to, toStrides);
  sws_freeContext(scaler);
  return planes;
}

double psnr(const QByteArray& a, const QByteArray& b) {
  double sum = 0;
  for (qsizetype i = 0; i < a.size(); ++i) {
    const double d = double(uint8_t(a[i])) - double(uint8_t(b[i]));
    sum += d * d;
  }
  return sum == 0 ? 99 : 10 * std::log10(255.0 * 255.0 * double(a.size()) / sum);
}

// The encoder converts each drawn frame to 4:2:0 itself: written at a rate that leaves the encoding all but lossless,
// the golden frames come back within what a viewer can see of the accurate conversion.
TEST(MovieEncoder, GoldenFramesStayWithin45DbOfTheAccurateConversion) {
  QTemporaryDir folder;
  const auto goldenFolder = testsupport::sourceFolder(__FILE__) / ".." / "scene" / "testdata";
  for (const char* name : {"look-overlays", "zoom-pointer", "phone-vertical"}) {
    SCOPED_TRACE(name);
    const QImage golden(QString::fromStdString((goldenFolder / (std::string(name) + ".png")).string()));
    ASSERT_FALSE(golden.isNull());
    const QImage frame = golden.copy(0, 0, golden.width() / 2 * 2, golden.height() / 2 * 2)
                             .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QString file = folder.filePath(QStringLiteral("%1.mp4").arg(QLatin1String(name)));
    MovieEncoderSettings settings;
    settings.size = frame.size();
    settings.bitRate = 200'000'000;
    auto encoder = MovieEncoder::open(file.toStdString(), settings);
    ASSERT_TRUE(encoder.has_value());
    for (int i = 0; i < 3; ++i) ASSERT_TRUE((*encoder)->appendVideo(frame, i).has_value());
    ASSERT_TRUE((*encoder)->finishVideo().has_value());
    ASSERT_TRUE((*encoder)->finish().has_value());

    const QString raw = folder.filePath(QStringLiteral("%1.yuv").arg(QLatin1String(name)));
    ASSERT_EQ(ffmpeg({QStringLiteral("-i"), file, QStringLiteral("-frames:v"), QStringLiteral("1"), QStringLiteral("-f"),
                      QStringLiteral("rawvideo"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), raw})
                  .exitCode,
              0);
    QFile written(raw);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QByteArray decoded = written.readAll();
    const QByteArray expected = accurateYUV(frame);
    ASSERT_EQ(decoded.size(), expected.size());
    EXPECT_GE(psnr(decoded, expected), 45);
  }
}

// A disk that fills while the movie is written: the export says so in the application's words, not the
// system's "No space left on device". /dev/full refuses every write as a full disk does.
TEST(MovieEncoder, AFullDiskIsSaidInTheApplicationsWords) {
  if (::access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full here";
  MovieEncoderSettings settings;
  settings.size = QSize(320, 180);
  settings.bitRate = 50'000'000;
  auto encoder = MovieEncoder::open("/dev/full", settings);
  std::optional<VideoExportError> failure;
  if (!encoder) failure = encoder.error();
  QImage frame(settings.size, QImage::Format_ARGB32_Premultiplied);
  for (int i = 0; !failure && i < 120; ++i) {
    frame.fill(QColor::fromHsv(i * 3 % 360, 200, 200));
    if (auto appended = (*encoder)->appendVideo(frame, i); !appended) failure = appended.error();
  }
  if (!failure) {
    if (auto finished = (*encoder)->finishVideo(); !finished) failure = finished.error();
  }
  if (!failure) {
    if (auto finished = (*encoder)->finish(); !finished) failure = finished.error();
  }
  ASSERT_TRUE(failure) << "every write to /dev/full fails";
  EXPECT_EQ(failure->errorDescription(), VideoExportError::outOfSpace("/dev").errorDescription());
  ASSERT_TRUE(failure->cause);
  EXPECT_TRUE(failure->cause->is(PlatformError::cocoaDomain, PlatformError::fileWriteOutOfSpaceCode));
}

// An export converts frames on its drawing threads, several at once, and appends them in order on another: each
// frame of the movie is the picture converted for it.
TEST(MovieEncoder, PicturesConvertedOnSeveralThreadsAtOnceKeepTheirOwnFrames) {
  QTemporaryDir folder;
  const QString file = folder.filePath(QStringLiteral("grey.mp4"));
  MovieEncoderSettings settings;
  settings.size = QSize(320, 180);
  settings.bitRate = 50'000'000;
  auto encoder = MovieEncoder::open(file.toStdString(), settings);
  ASSERT_TRUE(encoder.has_value());
  constexpr int count = 8;
  auto grey = [](int i) { return 20 + i * 30; };
  for (int round = 0; round < 2; ++round) {  // the second round converts into the pictures the first appended
    std::vector<std::expected<MovieEncoder::Picture, VideoExportError>> pictures(count);
    std::latch start(count);
    std::vector<std::thread> threads;
    for (int i = 0; i < count; ++i)
      threads.emplace_back([&, i] {
        QImage frame(settings.size, QImage::Format_ARGB32_Premultiplied);
        frame.fill(QColor(grey(i), grey(i), grey(i)));
        start.arrive_and_wait();
        pictures[std::size_t(i)] = (*encoder)->convert(frame);
      });
    for (std::thread& thread : threads) thread.join();
    for (int i = 0; i < count; ++i) {
      ASSERT_TRUE(pictures[std::size_t(i)].has_value());
      ASSERT_TRUE((*encoder)->appendVideo(std::move(*pictures[std::size_t(i)]), round * count + i).has_value());
    }
  }
  ASSERT_TRUE((*encoder)->finishVideo().has_value());
  ASSERT_TRUE((*encoder)->finish().has_value());

  const QString raw = folder.filePath(QStringLiteral("grey.yuv"));
  ASSERT_EQ(ffmpeg({QStringLiteral("-i"), file, QStringLiteral("-f"), QStringLiteral("rawvideo"),
                    QStringLiteral("-pix_fmt"), QStringLiteral("gray"), raw})
                .exitCode,
            0);
  QFile written(raw);
  ASSERT_TRUE(written.open(QIODevice::ReadOnly));
  const QByteArray luma = written.readAll();
  const qsizetype pixels = settings.size.width() * settings.size.height();
  ASSERT_EQ(luma.size(), 2 * count * pixels);
  for (int frame = 0; frame < 2 * count; ++frame) {
    double sum = 0;
    for (qsizetype i = 0; i < pixels; ++i) sum += uint8_t(luma[frame * pixels + i]);
    EXPECT_NEAR(sum / double(pixels), grey(frame % count), 1.5) << "frame " << frame;
  }
}

}  // namespace
}  // namespace pictavo
