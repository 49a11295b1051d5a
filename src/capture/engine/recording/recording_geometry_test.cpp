#include "capture/engine/recording/recording_geometry.h"

#include <gtest/gtest.h>

namespace pictavo {
namespace {

TEST(RecordingGeometryTest, VideoSizeKeepsWithinTheCodecLimits) {
  struct Row {
    VideoCodec codec;
    double width, height, scale;
    QSize expected;
  };
  const Row rows[] = {
      {VideoCodec::h264, 1920, 1080, 2, {3840, 2160}}, {VideoCodec::hevc, 1920, 1080, 2, {3840, 2160}},
      {VideoCodec::h264, 2560, 1440, 2, {4096, 2304}}, {VideoCodec::hevc, 2560, 1440, 2, {5120, 2880}},
      {VideoCodec::h264, 1001, 601, 1, {1000, 600}},   {VideoCodec::h264, 5, 5, 1, {16, 16}},
      {VideoCodec::h264, 4000, 20, 2, {4096, 20}},     {VideoCodec::hevc, 0, 0, 2, {16, 16}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::Message() << row.width << "x" << row.height << "@" << row.scale);
    EXPECT_EQ(RecordingGeometry::videoSize(row.codec, row.width, row.height, row.scale), row.expected);
  }
}

TEST(RecordingGeometryTest, FrameRateRuleAtTheBoundary) {
  EXPECT_TRUE(RecordingGeometry::allowsFrameRate(120, 2560, 1440));
  EXPECT_FALSE(RecordingGeometry::allowsFrameRate(120, 2560, 1456));
  EXPECT_FALSE(RecordingGeometry::allowsFrameRate(120, 2880, 1800));
  EXPECT_TRUE(RecordingGeometry::allowsFrameRate(1, 445'000'000, 1));
}

TEST(RecordingGeometryTest, ClampKeepsTheSizeAndStaysInside) {
  const QRectF bounds(0, 0, 1920, 1080);
  EXPECT_EQ(RecordingGeometry::clamp({1900, 10, 300, 200}, bounds), QRectF(1620, 10, 300, 200));
  EXPECT_EQ(RecordingGeometry::clamp({500, 10, 2000, 200}, bounds), QRectF(0, 10, 2000, 200));
  EXPECT_EQ(RecordingGeometry::clamp({-50, -40, 300, 200}, bounds), QRectF(0, 0, 300, 200));
  EXPECT_EQ(RecordingGeometry::clamp({100, 900, 300, 200}, bounds), QRectF(100, 880, 300, 200));
  EXPECT_EQ(RecordingGeometry::clamp({100, 100, 300, 200}, bounds), QRectF(100, 100, 300, 200));
}

}  // namespace
}  // namespace pictavo
