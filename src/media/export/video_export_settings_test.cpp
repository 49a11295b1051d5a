#include "media/export/video_export_settings.h"

#include "capture/engine/recording/recording_writer.h"
#include "media/export/video_export_error.h"
#include "media/export/video_file_info.h"
#include "media/scene/video_edit.h"

#include <gtest/gtest.h>

#include <cmath>

#include <limits>

namespace pictavo {
namespace {

VideoExportSettings settings(VideoResolution resolution, RecordingFormat format = RecordingFormat::video,
                             VideoCodec codec = VideoCodec::h264) {
  VideoExportSettings out;
  out.resolution = resolution;
  out.format = format;
  out.codec = codec;
  return out;
}

TEST(VideoExportSettings, FrameSizeTable) {
  using R = VideoResolution;
  using F = RecordingFormat;
  struct Row {
    QSizeF source;
    VideoExportSettings settings;
    QSizeF expected;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Row rows[] = {
      {{3840, 2160}, settings(R::hd1080), {1920, 1080}},
      {{1080, 1920}, settings(R::hd720), {720, 1280}},
      {{1280, 720}, settings(R::hd1080), {1280, 720}},
      {{5120, 2880}, settings(R::original), {4096, 2304}},
      {{6016, 3384}, settings(R::original, F::video, VideoCodec::hevc), {6016, 3384}},
      {{2560, 1600}, settings(R::original, F::gif), {1280, 800}},
      {{1001, 601}, settings(R::original), {1000, 600}},
      {{0, 0}, settings(R::original), {2, 2}},
      {{nan, 600}, settings(R::original), {2, 2}},
      // Sizes whose scaled sides land a hair below an even number in doubles.
      {{537, 1074}, settings(R::sd480), {480, 960}},
      {{2139, 1000}, settings(R::original, F::gif), {1280, 598}},
  };
  for (const Row& row : rows)
    EXPECT_EQ(row.settings.pixelSize(row.source), row.expected) << row.source.width() << " x " << row.source.height();
}

// The shorter side must come out exactly at the bound and the longer one as exact integer arithmetic gives it.
TEST(VideoExportSettings, ScaledSidesFloorExactly) {
  const std::pair<VideoResolution, long> bounds[] = {
      {VideoResolution::sd480, 480}, {VideoResolution::hd720, 720}, {VideoResolution::hd1080, 1080}};
  for (const auto& [resolution, bound] : bounds)
    for (long shorter = bound + 1; shorter < 4000; ++shorter) {
      const long longer = shorter * 2;
      const QSizeF out = settings(resolution, RecordingFormat::video, VideoCodec::hevc).pixelSize(QSizeF(shorter, longer));
      ASSERT_EQ(out.width(), bound) << shorter;
      ASSERT_EQ(out.height(), 2 * (longer * bound / (2 * shorter))) << shorter;
    }
  for (long width = 1281; width < 6000; ++width) {
    const QSizeF out = settings(VideoResolution::original, RecordingFormat::gif).pixelSize(QSizeF(width, 1000));
    ASSERT_EQ(out.width(), 1280) << width;
    ASSERT_EQ(out.height(), 2 * (1000L * 1280 / (2 * width))) << width;
  }
}

TEST(VideoExportSettings, BitRates) {
  using Q = VideoQuality;
  using C = VideoCodec;
  struct Row {
    int fps;
    Q quality;
    C codec;
    double width, height;
    std::int64_t expected;
  };
  const Row rows[] = {
      {30, Q::standard, C::h264, 1920, 1080, 3'110'400},  {30, Q::standard, C::hevc, 1920, 1080, 1'866'240},
      {60, Q::standard, C::h264, 1920, 1080, 4'398'769},  {60, Q::high, C::h264, 3840, 2160, 56'304'254},
      {120, Q::high, C::h264, 3840, 2160, 79'626'240},    {15, Q::small, C::h264, 640, 360, 400'000},
      {240, Q::high, C::h264, 8192, 8192, 80'000'000},    {0, Q::high, C::h264, 1, std::nan(""), 400'000},
  };
  for (const Row& row : rows)
    EXPECT_EQ(RecordingWriter::exportBitRate(row.fps, row.quality, row.codec, row.width, row.height), row.expected);
  EXPECT_EQ(RecordingWriter::exportBitRate(0, Q::high, C::h264, 4000, 4000), RecordingWriter::exportBitRate(1, Q::high, C::h264, 4000, 4000));
  EXPECT_EQ(RecordingWriter::exportBitRate(30, Q::high, C::h264, 1, 3000), RecordingWriter::exportBitRate(30, Q::high, C::h264, 2, 3000));
}

TEST(VideoExportSettings, Choices) {
  using R = VideoResolution;
  EXPECT_EQ(resolutionChoices({3840, 2160}), (std::vector{R::original, R::hd1080, R::hd720, R::sd480}));
  EXPECT_EQ(resolutionChoices({1080, 1920}), (std::vector{R::original, R::hd720, R::sd480}));
  EXPECT_EQ(resolutionChoices({1280, 721}), (std::vector{R::original, R::hd720, R::sd480}));
  EXPECT_EQ(resolutionChoices({640, 480}), (std::vector{R::original}));
  EXPECT_FALSE(enumFromRaw<R>(QStringLiteral("HD1080")));
  EXPECT_FALSE(enumFromRaw<R>(QStringLiteral("1080p")));
  EXPECT_EQ(VideoExportSettings::frameRateChoices(120), (std::vector{120, 60, 30, 15}));
  EXPECT_EQ(VideoExportSettings::frameRateChoices(90), (std::vector{60, 30, 15}));
  EXPECT_EQ(VideoExportSettings::suggestedFrameRate(false, 45), 30);
  EXPECT_EQ(VideoExportSettings::suggestedFrameRate(false, 45.01), 60);
  EXPECT_EQ(VideoExportSettings::suggestedFrameRate(true, 24), 60);
}

// A movie at the recording's own rate takes the export rate nearest it.
TEST(VideoExportSettings, TheRecordedRateIsTheNearestExportRate) {
  struct Row {
    double source;
    int rate;
  };
  for (const Row row : {Row{60, 60}, Row{59.94, 60}, Row{120, 120}, Row{30, 30}, Row{29.97, 30}, Row{24, 30},
                        Row{10, 15}, Row{0, 30}, Row{std::nan(""), 30}}) {
    VideoExportSettings settings;
    settings.framesPerSecond = VideoExportSettings::recordedFrameRate;
    EXPECT_EQ(settings.frameRateFor(row.source), row.rate) << row.source;
    settings.framesPerSecond = 30;
    EXPECT_EQ(settings.frameRateFor(row.source), 30) << row.source;
  }
}

TEST(VideoExportSettings, OutputSizeLaysTheSourceOutFirst) {
  const VideoExportSettings standard;
  EXPECT_EQ(standard.outputSize(std::nullopt, {1921, 1081}), QSizeF(1920, 1080));
  VideoLook square;
  square.aspect = VideoAspect::square;
  EXPECT_EQ(standard.outputSize(square, {1920, 1080}), QSizeF(1080, 1080));
  VideoLook wide;
  wide.aspect = VideoAspect::wide;
  EXPECT_EQ(standard.outputSize(wide, {1000, 1000}), QSizeF(1778, 1000));
  VideoLook vertical;
  vertical.aspect = VideoAspect::vertical;
  EXPECT_EQ(settings(VideoResolution::hd720).outputSize(vertical, {1920, 1080}), QSizeF(720, 1280));
  VideoLook framed;
  framed.device = VideoDevice{"phone", "black"};
  // A device frame grows each side by 4 % of the shorter one.
  EXPECT_EQ(standard.outputSize(framed, {1000, 2000}), QSizeF(1080, 2080));
}

VideoFileInfo movie(double seconds, QSizeF size, std::vector<RecordingAudioRole> roles) {
  return {.duration = seconds, .pixelSize = size, .framesPerSecond = 30, .byteCount = 1, .audioRoles = roles};
}

TEST(VideoExportSettings, SizeEstimate) {
  using A = RecordingAudioRole;
  const VideoExportSettings standard;
  const VideoEdit plain;
  // 3,110,400 bits a second of 1080p30 standard H.264, plus the audio allowance while a track is heard.
  EXPECT_EQ(standard.estimatedByteCount(plain, movie(10, {1920, 1080}, {})), 3'888'000);
  EXPECT_EQ(standard.estimatedByteCount(plain, movie(10, {1920, 1080}, {A::microphone, A::systemAudio})), 4'048'000);
  VideoEdit muted;
  muted.mutesMicrophone = muted.mutesSystemAudio = true;
  EXPECT_EQ(standard.estimatedByteCount(muted, movie(10, {1920, 1080}, {A::microphone, A::systemAudio})), 3'888'000);
  muted.mutesSystemAudio = false;
  EXPECT_EQ(standard.estimatedByteCount(muted, movie(10, {1920, 1080}, {A::microphone, A::systemAudio})), 4'048'000);

  // The crop and the trim shrink what is estimated.
  VideoEdit cropped;
  cropped.crop = QRectF(0.25, 0.25, 0.5, 0.5);
  cropped.end = 5;
  EXPECT_EQ(standard.estimatedByteCount(cropped, movie(10, {1920, 1080}, {})), 5 * 777'600 / 8);

  // A GIF counts at most 30 s and 30 frames a second.
  VideoExportSettings gif = settings(VideoResolution::original, RecordingFormat::gif);
  gif.framesPerSecond = 60;
  EXPECT_EQ(gif.estimatedByteCount(plain, movie(40, {640, 480}, {A::microphone})),
            std::int64_t(640.0 * 480 * 30 * 30 * 0.2));
  // An unreadable movie counts as the shortest kept range at the lowest bit rate, never as garbage.
  EXPECT_EQ(standard.estimatedByteCount(plain, movie(std::nan(""), {std::nan(""), 1080}, {})), 500);
}

TEST(VideoExportSettings, ErrorsAndFileFacts) {
  EXPECT_EQ(VideoExportError::failed("Disk full").errorDescription(), "Disk full");
  EXPECT_EQ(VideoExportError::failed("a"), VideoExportError::failed("a"));
  EXPECT_NE(VideoExportError::failed("a"), VideoExportError::failed("b"));
  EXPECT_NE(VideoExportError::failed("a"), VideoExportError::cancelled());
  EXPECT_EQ(VideoExportError::cancelled().errorDescription(), "The export was cancelled.");
  EXPECT_EQ(VideoExportError::noVideo().errorDescription(), "This file has no video to export.");
  EXPECT_EQ(VideoExportError::wouldOverwriteSource().errorDescription(),
            "The export can't replace the original recording. Choose another name.");

  const VideoFileInfo voice = movie(1, {2, 2}, {RecordingAudioRole::microphone});
  EXPECT_TRUE(voice.hasMicrophone());
  EXPECT_FALSE(voice.hasSystemAudio());
  EXPECT_EQ(audioRoleFromTrackName(trackName(RecordingAudioRole::systemAudio)), RecordingAudioRole::systemAudio);
  EXPECT_EQ(trackName(RecordingAudioRole::microphone), "Pictavo Microphone");
  EXPECT_FALSE(audioRoleFromTrackName("Microphone"));
}

}  // namespace
}  // namespace pictavo
