#include "video/timeline/video_editor_media.h"

#include "media/export/movie_export_test_support.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

namespace pictavo {
namespace {

using exporttest::RecordingSpec;

struct MediaFixture : ::testing::Test {
  QTemporaryDir folder;
  std::filesystem::path movie(const RecordingSpec& spec, const char* name = "movie.mp4") {
    const QString file = folder.filePath(QString::fromLatin1(name));
    EXPECT_TRUE(exporttest::makeRecording(file, spec));
    return file.toStdString();
  }
};

TEST_F(MediaFixture, FilmstripFramesAreSmallAndInOrder) {
  const auto file = movie({.size = QStringLiteral("320x180"), .seconds = 2, .audioTracks = 0});
  const std::vector<QImage> frames = VideoEditorMedia::frames(file, 14, false, 2, 320, 180);
  ASSERT_EQ(frames.size(), 14u);
  for (const QImage& frame : frames) {
    EXPECT_EQ(frame.height(), 96);
    EXPECT_NEAR(frame.width(), 171, 1);
  }
  // The test pattern moves: the first and last slots differ.
  EXPECT_NE(frames.front(), frames.back());

  EXPECT_TRUE(VideoEditorMedia::frames(file, 0, false, 2, 320, 180).empty());
  EXPECT_TRUE(VideoEditorMedia::frames(file, 14, false, 0, 320, 180).empty());
  std::stop_source stop;
  stop.request_stop();
  EXPECT_TRUE(VideoEditorMedia::frames(file, 14, false, 2, 320, 180, stop.get_token()).empty());
  EXPECT_TRUE(VideoEditorMedia::frames(folder.filePath("missing.mp4").toStdString(), 14, false, 2, 320, 180).empty());
}

TEST_F(MediaFixture, GeneratorLimitsFollowTheVideosShape) {
  const auto file = movie({.size = QStringLiteral("320x180"), .seconds = 1, .audioTracks = 0});
  struct Row {
    double width, height;
    QSize limit;
  };
  for (const Row& row : {Row{1920, 1080, {171, 96}}, Row{1080, 1920, {54, 96}}, Row{1, 1000, {16, 96}}}) {
    const auto generator = VideoEditorMedia::frameGenerator(file, false, row.width, row.height, 0.1);
    ASSERT_TRUE(generator);
    EXPECT_EQ(generator->maximumSize(), row.limit);
  }
}

TEST_F(MediaFixture, WaveformLevelsAreScaledToTheLoudestWithAFloor) {
  const auto tone = movie({.seconds = 1, .audioTracks = 2, .volume = 1}, "tone.mp4");
  const auto quiet = movie({.seconds = 1, .audioTracks = 1, .volume = 0.07}, "quiet.mp4");
  const auto silent = movie({.seconds = 1, .audioTracks = 1, .volume = 0}, "silent.mp4");

  const auto levels = VideoEditorMedia::waveform(tone, 1, 2000, 1);
  ASSERT_TRUE(levels);
  ASSERT_EQ(levels->size(), 2000u);
  EXPECT_FLOAT_EQ(*std::ranges::max_element(*levels), 1.0f);

  // A sine of amplitude 1/8 at 0.07: a peak near 0.009, under the 0.05 floor.
  const auto soft = VideoEditorMedia::waveform(quiet, 0, 2000, 1);
  ASSERT_TRUE(soft);
  EXPECT_LE(*std::ranges::max_element(*soft), 0.2f);
  EXPECT_GT(*std::ranges::max_element(*soft), 0.1f);

  const auto silence = VideoEditorMedia::waveform(silent, 0, 500, 1);
  ASSERT_TRUE(silence);
  EXPECT_EQ(*std::ranges::max_element(*silence), 0.0f);

  // 2000 levels over 0.1 s: one 8 kHz sample a level, so the sound fills only the first levels (the encoder's
  // padding adds a little), and a level never spans less than a sample.
  const auto brief = movie({.seconds = 0.1, .audioTracks = 1, .volume = 1}, "brief.mp4");
  const auto short_ = VideoEditorMedia::waveform(brief, 0, 2000, 0.1);
  ASSERT_TRUE(short_);
  EXPECT_GT((*short_)[400], 0.0f);
  EXPECT_EQ((*short_)[1500], 0.0f);
  // Over the whole second of the tone, samples past the given duration all land in the last level.
  EXPECT_GT((*VideoEditorMedia::waveform(tone, 0, 2000, 0.1))[1999], 0.0f);

  EXPECT_FALSE(VideoEditorMedia::waveform(tone, 2, 2000, 1)) << "past the last audio track";
  EXPECT_FALSE(VideoEditorMedia::waveform(tone, -1, 2000, 1));
  EXPECT_FALSE(VideoEditorMedia::waveform(tone, 0, 0, 1));
  std::stop_source stop;
  stop.request_stop();
  EXPECT_FALSE(VideoEditorMedia::waveform(tone, 0, 2000, 1, stop.get_token()));
}

TEST_F(MediaFixture, ATrackThatStartsLateIsDrawnWhereItIsHeard) {
  // A voice that begins 1 s into a 4 s movie; Matroska keeps the late start as a gap.
  const QString late = folder.filePath(QStringLiteral("late.mkv"));
  ASSERT_EQ(exporttest::ffmpeg({"-f", "lavfi", "-i", "color=gray:size=160x90:rate=10:duration=4", "-itsoffset", "1", "-f",
                                "lavfi", "-i", "aevalsrc=0.5*sin(2*PI*440*t):s=48000:d=3", "-map", "0:v", "-map",
                                "1:a", "-c:v", "libx264", "-c:a", "flac", late})
                .exitCode,
            0);
  const auto levels = VideoEditorMedia::waveform(late.toStdString(), 0, 400, 4);
  ASSERT_TRUE(levels);
  // 100 levels a second: quiet before the first second, loud after it.
  EXPECT_LT(*std::max_element(levels->begin(), levels->begin() + 95), 0.05f);
  EXPECT_GT(*std::min_element(levels->begin() + 105, levels->begin() + 390), 0.5f);
}

}  // namespace
}  // namespace pictavo
