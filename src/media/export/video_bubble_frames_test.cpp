#include "media/export/video_bubble_frames.h"

#include "media/export/video_export_test_support.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace pictavo {
namespace {

TEST(VideoBubbleFrames, FramesInsideTheCameraRangeOnly) {
  QTemporaryDir folder;
  const QString camera = folder.filePath(QStringLiteral("camera.mp4"));
  // Large enough to be limited; the colour changes each second so the right frame shows.
  ASSERT_EQ(exporttest::ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                QStringLiteral("color=c=red:size=1920x1080:rate=10:duration=1"), QStringLiteral("-f"),
                                QStringLiteral("lavfi"), QStringLiteral("-i"),
                                QStringLiteral("color=c=blue:size=1920x1080:rate=10:duration=1"),
                                QStringLiteral("-filter_complex"), QStringLiteral("[0][1]concat=n=2:v=1"),
                                QStringLiteral("-c:v"), QStringLiteral("libx264"), camera})
                .exitCode,
            0);
  const auto frames = VideoBubbleFrames::open(camera.toStdString());
  ASSERT_TRUE(frames);
  EXPECT_NEAR(frames->end(), 2, 0.05);
  const auto early = frames->image(0.5), late = frames->image(1.5);
  ASSERT_TRUE(early && late);
  EXPECT_EQ(early->size(), QSize(1280, 720));
  EXPECT_GT(qRed(early->pixel(640, 360)), 200);
  EXPECT_GT(qBlue(late->pixel(640, 360)), 200);
  EXPECT_FALSE(frames->image(-0.1));
  EXPECT_FALSE(frames->image(5));
  EXPECT_FALSE(VideoBubbleFrames::open(folder.filePath(QStringLiteral("none.mp4")).toStdString()));
}

}  // namespace
}  // namespace pictavo
