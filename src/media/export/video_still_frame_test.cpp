#include "media/export/video_still_frame.h"

#include "media/export/video_export_error.h"
#include "media/export/video_export_test_support.h"
#include "media/scene/video_edit.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

namespace pictavo {
namespace {

using exporttest::ffmpeg;
using exporttest::meanDifference;
using exporttest::pathText;

// Frame k of this movie is grey at level 20 + 6k, so a picture tells which frame it came from.
std::filesystem::path countingMovie(const QTemporaryDir& folder) {
  const std::filesystem::path movie = folder.filePath("counting.mp4").toStdString();
  const auto made = ffmpeg({"-f", "lavfi", "-i", "color=black:size=64x36:rate=15:duration=2,format=yuv444p,geq=lum='20+6*N':cb=128:cr=128",
                            "-c:v", "libx264", "-qp", "0", "-pix_fmt", "yuv444p", pathText(movie)});
  EXPECT_EQ(made.exitCode, 0) << made.err.toStdString();
  return movie;
}

// The peer's picture: frame `index` decoded and converted by ffmpeg, with an optional filter after.
QImage framePeer(const QTemporaryDir& folder, const std::filesystem::path& movie, int index, const QString& filter = {}) {
  const QString png = folder.filePath(QStringLiteral("peer-%1.png").arg(index));
  QString chain = QStringLiteral("select=eq(n\\,%1)").arg(index);
  if (!filter.isEmpty()) chain += QLatin1Char(',') + filter;
  const auto run = ffmpeg({"-i", pathText(movie), "-vf", chain, "-frames:v", "1", png});
  EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
  return QImage(png).convertToFormat(QImage::Format_RGB32);
}

TEST(VideoStillFrame, TheFrameOfTheMomentKeptWithinTheMovie) {
  QTemporaryDir folder;
  const auto movie = countingMovie(folder);
  struct Case {
    double time;
    int frame;
  };
  const Case cases[] = {{1.0, 15}, {0.4, 6}, {0.41, 6}, {-1, 0}, {std::nan(""), 0}, {5, 29}, {2.0, 29}};
  for (const Case& c : cases) {
    const auto still = VideoExport::renderStill(movie, VideoEdit{}, nullptr, VideoResolution::original,
                                                VideoCodec::h264, 15, c.time);
    ASSERT_TRUE(still) << c.time << ": " << still.error().message().toStdString();
    EXPECT_EQ(still->size(), QSize(64, 36)) << c.time;
    const QImage expected = framePeer(folder, movie, c.frame);
    EXPECT_LT(meanDifference(*still, expected), 1.5) << c.time;
    // The neighbouring frame is told apart.
    const QImage neighbour = framePeer(folder, movie, c.frame == 0 ? 1 : c.frame - 1);
    EXPECT_GT(meanDifference(*still, neighbour), 3.0) << c.time;
  }
}

TEST(VideoStillFrame, AnEditedFrameIsRenderedAtTheExportSize) {
  QTemporaryDir folder;
  const std::filesystem::path movie = folder.filePath("pattern.mp4").toStdString();
  ASSERT_EQ(ffmpeg({"-f", "lavfi", "-i", "testsrc=size=320x180:rate=30:duration=1", "-c:v", "libx264", "-qp", "0",
                    "-pix_fmt", "yuv444p", pathText(movie)})
                .exitCode,
            0);
  VideoEdit cropped;
  cropped.crop = QRectF(0, 0, 0.5, 1);
  const auto still =
      VideoExport::renderStill(movie, cropped, nullptr, VideoResolution::original, VideoCodec::h264, 30, 0.5);
  ASSERT_TRUE(still) << still.error().message().toStdString();
  EXPECT_EQ(still->size(), QSize(160, 180));
  // The same moment uncropped, as the recorded frame: the crop shows its left half.
  const auto whole =
      VideoExport::renderStill(movie, VideoEdit{}, nullptr, VideoResolution::original, VideoCodec::h264, 30, 0.5);
  ASSERT_TRUE(whole);
  EXPECT_LT(meanDifference(*still, whole->copy(0, 0, 160, 180)), 2.0);
  EXPECT_GT(meanDifference(*still, whole->copy(160, 0, 160, 180)), 20.0);
}

TEST(VideoStillFrame, AFileWithoutVideoSaysSo) {
  QTemporaryDir folder;
  const std::filesystem::path sound = folder.filePath("sound.m4a").toStdString();
  ASSERT_EQ(ffmpeg({"-f", "lavfi", "-i", "sine=duration=1", "-c:a", "aac", pathText(sound)}).exitCode, 0);
  const auto still =
      VideoExport::renderStill(sound, VideoEdit{}, nullptr, VideoResolution::original, VideoCodec::h264, 30, 0);
  ASSERT_FALSE(still);
  EXPECT_EQ(still.error().message(), VideoExportError::noVideo().errorDescription());
}

}  // namespace
}  // namespace pictavo
