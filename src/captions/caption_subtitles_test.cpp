#include "captions/recording_captions.h"

#include "captions/caption_text.h"
#include "media/export/video_export_test_support.h"
#include "media/scene/video_time_map.h"
#include "platform/files/file_ops.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace pictavo {
namespace {

TEST(CaptionSubtitles, ExactText) {
  const std::vector<CaptionLine> lines{{1.5, 3.25, {"Hello there", "friend"}}, {4, 5, {"a < b & c"}}};
  EXPECT_EQ(CaptionText::srt(lines),
            "1\n00:00:01,500 --> 00:00:03,250\nHello there\nfriend\n\n"
            "2\n00:00:04,000 --> 00:00:05,000\na < b & c\n\n");
  EXPECT_EQ(CaptionText::webVTT(lines),
            "WEBVTT\n\n00:00:01.500 --> 00:00:03.250\nHello there\nfriend\n\n"
            "00:00:04.000 --> 00:00:05.000\na &lt; b &amp; c\n\n");
}

TEST(CaptionSubtitles, RowsTimesAndNumbers) {
  EXPECT_EQ(CaptionText::cleanRows({"  Hi\nthere ", "\t", "a\u2028b"}), (QStringList{"Hi", "there", "a", "b"}));
  EXPECT_EQ(CaptionText::milliseconds(-0.3, 0.0004), (CaptionText::Milliseconds{0, 1}));
  EXPECT_EQ(CaptionText::milliseconds(1.0005, 2), (CaptionText::Milliseconds{1001, 2000}));
  EXPECT_EQ(CaptionText::timestamp(3'723'004, u","), "01:02:03,004");
  EXPECT_EQ(CaptionText::timestamp(3'723'004, u"."), "01:02:03.004");
  EXPECT_EQ(CaptionText::timestamp(360'000'000, u","), "100:00:00,000");
  // A line with nothing to write uses up no cue number.
  EXPECT_EQ(CaptionText::srt({{0, 1, {"  ", "\n"}}, {2, 4, {"kept"}}}), "1\n00:00:02,000 --> 00:00:04,000\nkept\n\n");
  EXPECT_EQ(CaptionText::srt({{0, 1, {" "}}}), "");
  EXPECT_EQ(CaptionText::webVTT({{0, 1, {" "}}}), "WEBVTT\n\n");
}

TEST(CaptionSubtitles, DocumentTextFollowsTheEdit) {
  RecordingCaptions captions;
  captions.lines = {{1, 2, {"kept"}}, {6.5, 7.5, {"cut away"}}, {10, 11, {"after"}}};
  VideoEdit edit;
  edit.cuts = {{.start = 6, .end = 8}};
  const VideoTimeMap map(edit, 20);
  EXPECT_EQ(captions.subtitleText(CaptionFormat::srt, &map),
            "1\n00:00:01,000 --> 00:00:02,000\nkept\n\n2\n00:00:08,000 --> 00:00:09,000\nafter\n\n");
  EXPECT_NE(captions.subtitleText(CaptionFormat::webVTT).indexOf("cut away"), -1);
}

TEST(CaptionSubtitles, FilesOfARecordingWithoutCaptions) {
  EXPECT_EQ(RecordingCaptions::subtitleText(std::nullopt, CaptionFormat::srt), "");
  EXPECT_EQ(RecordingCaptions::subtitleText(std::nullopt, CaptionFormat::webVTT), "WEBVTT\n\n");
  EXPECT_EQ(RecordingCaptions::subtitleText(RecordingCaptions{}, CaptionFormat::webVTT), "WEBVTT\n\n");
  EXPECT_EQ(RecordingCaptions::subtitleURL("/movies/Demo.mp4", CaptionFormat::srt), "/movies/Demo.srt");
  EXPECT_EQ(RecordingCaptions::subtitleURL("/movies/Demo.mp4", CaptionFormat::webVTT), "/movies/Demo.vtt");
}

// FFmpeg reads the files by their content (no extension to go by) and finds the cues we wrote. The files live in
// a folder of this run's own, a space in its name, which goes with the test.
TEST(CaptionSubtitles, FFmpegReadsBothFormats) {
  const QTemporaryDir own(QDir::tempPath() + QStringLiteral("/caption files XXXXXX"));
  ASSERT_TRUE(own.isValid());
  const QString folder = own.path();
  RecordingCaptions captions;
  captions.lines = {{0.5, 1.75, {"Hello there", "friend"}}, {2, 3.5, {"a < b & c"}}, {3600, 3601, {u"你好，世界"_qs}}};
  for (CaptionFormat format : allCases<CaptionFormat>()) {
    const QString file = folder + QStringLiteral("/subtitles-") + rawValue(format);
    const QByteArray text = captions.subtitleText(format).toUtf8();
    ASSERT_TRUE(FileOps::writeAtomically(file.toStdString(), std::string_view(text.constData(), text.size())));
    const auto probe = exporttest::runTool(
        QStringLiteral("ffprobe"), {"-v", "error", "-show_entries", "stream=codec_name", "-of", "csv=p=0", file});
    EXPECT_EQ(probe.out.trimmed(), format == CaptionFormat::srt ? "subrip" : "webvtt") << probe.err.toStdString();
    const QString out = file + QStringLiteral(".ass");
    ASSERT_EQ(exporttest::ffmpeg({"-i", file, out}).exitCode, 0);
    QFile converted(out);
    ASSERT_TRUE(converted.open(QIODevice::ReadOnly));
    const QString ass = QString::fromUtf8(converted.readAll());
    EXPECT_NE(ass.indexOf("0:00:00.50,0:00:01.75,Default,,0,0,0,,Hello there\\Nfriend"), -1) << ass.toStdString();
    EXPECT_NE(ass.indexOf("0:00:02.00,0:00:03.50,Default,,0,0,0,,a < b & c"), -1) << ass.toStdString();
    EXPECT_NE(ass.indexOf(u"1:00:00.00,1:00:01.00,Default,,0,0,0,,你好，世界"_qs), -1) << ass.toStdString();
  }
}

}  // namespace
}  // namespace pictavo
