#include "capture/engine/recording/recording_models.h"
#include "capture/engine/recording/recording_sample.h"

#include <gtest/gtest.h>

namespace pictavo {
namespace {

TEST(RecordingModelsTest, NormalizedReplacesValuesThatCannotBeRecorded) {
  RecordingOptions o;
  o.framesPerSecond = 45;
  o.countdown = 7;
  o.clickColor = QStringLiteral("  12abEF ");
  o.microphoneID = QString();
  const RecordingOptions n = o.normalized();
  EXPECT_EQ(n.framesPerSecond, 30);
  EXPECT_EQ(n.countdown, 3);
  EXPECT_EQ(n.clickColor, QStringLiteral("#12ABEF"));
  EXPECT_FALSE(n.microphoneID.has_value());

  o.framesPerSecond = 120;
  o.clickColor = QStringLiteral("#12345");
  EXPECT_EQ(o.normalized().framesPerSecond, 120);
  EXPECT_EQ(o.normalized().clickColor, RecordingOptions{}.clickColor);
}

TEST(RecordingModelsTest, WhatIsDrawnIntoThePicture) {
  RecordingOptions video;
  video.pointerInPicture = false;
  EXPECT_FALSE(video.capturesCursor());
  EXPECT_FALSE(video.drawsClicks());
  video.pointerInPicture = true;
  EXPECT_TRUE(video.capturesCursor());
  RecordingOptions gif;
  gif.format = RecordingFormat::gif;
  gif.showsCamera = true;
  EXPECT_TRUE(gif.capturesCursor());
  EXPECT_TRUE(gif.drawsClicks());
  EXPECT_TRUE(gif.drawsKeystrokes());
  EXPECT_FALSE(gif.recordsCamera());
  gif.showsCursor = false;
  EXPECT_FALSE(gif.capturesCursor());
}

TEST(RecordingModelsTest, ErrorSentences) {
  EXPECT_EQ(ScreenRecorderError::writer(QStringLiteral("disk on fire")).message(), QStringLiteral("disk on fire"));
  EXPECT_EQ(ScreenRecorderError::displayUnavailable().message(),
            QStringLiteral("The display to record is no longer connected."));
  EXPECT_EQ(ScreenRecorderError::lowDiskSpace().message(),
            QStringLiteral("There is not enough free disk space to record. Free at least 1 GB and try again."));
  EXPECT_EQ(ScreenRecorderError::noFrames().message(), QStringLiteral("Nothing was recorded."));
  EXPECT_EQ(ScreenRecorderError::cancelled().message(), QStringLiteral("The recording was cancelled."));
}

}  // namespace
}  // namespace pictavo
