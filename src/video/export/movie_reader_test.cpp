#include "video/export/movie_reader.h"

#include "video/export/video_export_test_support.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/display.h>
}

namespace pictavo {
namespace {

// FFmpeg 5.1's command line cannot store a rotation: remux with a display matrix turned a quarter.
bool remuxTurned(const QString& from, const QString& to) {
  AVFormatContext* in = nullptr;
  if (avformat_open_input(&in, from.toLocal8Bit().constData(), nullptr, nullptr) < 0) return false;
  avformat_find_stream_info(in, nullptr);
  AVFormatContext* out = nullptr;
  avformat_alloc_output_context2(&out, nullptr, "mp4", to.toLocal8Bit().constData());
  AVStream* stream = avformat_new_stream(out, nullptr);
  avcodec_parameters_copy(stream->codecpar, in->streams[0]->codecpar);
  stream->codecpar->codec_tag = 0;
  stream->time_base = in->streams[0]->time_base;
  auto* matrix = reinterpret_cast<int32_t*>(av_stream_new_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, 9 * 4));
  av_display_rotation_set(matrix, 90);
  bool ok = avio_open(&out->pb, to.toLocal8Bit().constData(), AVIO_FLAG_WRITE) >= 0 &&
            avformat_write_header(out, nullptr) >= 0;
  AVPacket* packet = av_packet_alloc();
  while (ok && av_read_frame(in, packet) >= 0) {
    av_packet_rescale_ts(packet, in->streams[0]->time_base, stream->time_base);
    packet->stream_index = 0;
    ok = av_interleaved_write_frame(out, packet) >= 0;
  }
  av_packet_free(&packet);
  ok = ok && av_write_trailer(out) >= 0;
  avio_closep(&out->pb);
  avformat_free_context(out);
  avformat_close_input(&in);
  return ok;
}

using exporttest::ffmpeg;

QStringList audioInput(double hertz) {
  return {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
          QStringLiteral("sine=frequency=%1:sample_rate=48000:duration=1").arg(hertz)};
}

TEST(MovieReader, FactsAndRolesOfARecording) {
  QTemporaryDir folder;
  const QString movie = folder.filePath(QStringLiteral("video.mp4"));
  QStringList args{QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                   QStringLiteral("testsrc=size=320x180:rate=25:duration=1")};
  args << audioInput(440) << audioInput(880);
  args << QStringLiteral("-map") << QStringLiteral("0") << QStringLiteral("-map") << QStringLiteral("1")
       << QStringLiteral("-map") << QStringLiteral("2") << QStringLiteral("-c:v") << QStringLiteral("libx264")
       << QStringLiteral("-c:a") << QStringLiteral("aac") << QStringLiteral("-metadata:s:a:0")
       << QStringLiteral("handler_name=Pictavo System Audio") << QStringLiteral("-metadata:s:a:1")
       << QStringLiteral("handler_name=Pictavo Microphone ") << movie;
  ASSERT_EQ(ffmpeg(args).exitCode, 0);
  const auto reader = MovieReader::open(movie.toStdString());
  ASSERT_TRUE(reader) << reader.error().errorDescription().toStdString();
  const VideoFileInfo& info = (*reader)->info();
  EXPECT_EQ(info.pixelSize, QSizeF(320, 180));
  EXPECT_DOUBLE_EQ(info.framesPerSecond, 25);
  EXPECT_NEAR(info.duration, 1, 0.05);
  EXPECT_GT(info.byteCount, 0);
  EXPECT_FALSE(info.isHDR);
  // The second track's name has a trailing space: unnamed, so it takes the microphone no track claims.
  EXPECT_EQ(info.audioRoles, (std::vector{RecordingAudioRole::systemAudio, RecordingAudioRole::microphone}));

  const auto first = (*reader)->nextFrame();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->image.size(), QSize(320, 180));
  const auto later = (*reader)->frame(0.5);
  ASSERT_TRUE(later);
  EXPECT_NEAR(later->time, 0.48, 0.001);  // the frame showing at 0.5 s started at 12/25 s

  std::size_t frames = 0;
  EXPECT_TRUE((*reader)->readAudio(0, 1, [&](const float*, std::size_t n) { return (frames += n, true); }));
  EXPECT_NEAR(double(frames), 48000, 2048);
}

TEST(MovieReader, RotatedAndSoundOnlyFiles) {
  QTemporaryDir folder;
  const QString upright = folder.filePath(QStringLiteral("upright.mp4"));
  const QString rotated = folder.filePath(QStringLiteral("rotated.mp4"));
  ASSERT_EQ(ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                    QStringLiteral("testsrc=size=320x180:rate=30:duration=0.2"), QStringLiteral("-c:v"),
                    QStringLiteral("libx264"), upright})
                .exitCode,
            0);
  ASSERT_TRUE(remuxTurned(upright, rotated));
  const auto turned = VideoFileInfo::load(rotated.toStdString());
  ASSERT_TRUE(turned);
  EXPECT_EQ(turned->pixelSize, QSizeF(180, 320));

  const QString sound = folder.filePath(QStringLiteral("sound.m4a"));
  QStringList args = audioInput(440);
  args << QStringLiteral("-c:a") << QStringLiteral("aac") << sound;
  ASSERT_EQ(ffmpeg(args).exitCode, 0);
  EXPECT_EQ(VideoFileInfo::load(sound.toStdString()).error(), VideoExportError::noVideo());
  EXPECT_EQ(VideoFileInfo::load(folder.filePath(QStringLiteral("missing.mp4")).toStdString()).error().kind,
            VideoExportError::Kind::failed);
}

TEST(RecordingAudioRoles, UnnamedTracksTakeTheMissingRoles) {
  using R = RecordingAudioRole;
  const QString mic = QStringLiteral("Pictavo Microphone"), system = QStringLiteral("Pictavo System Audio");
  struct Row {
    std::vector<std::vector<QString>> names;
    std::vector<R> roles;
  };
  const Row rows[] = {
      {{{}, {}}, {R::microphone, R::systemAudio}},
      {{{system}, {}}, {R::systemAudio, R::microphone}},
      {{{}, {}, {}}, {R::microphone, R::systemAudio, R::systemAudio}},
      {{{system}}, {R::systemAudio}},
      {{{QStringLiteral("Stereo"), mic}}, {R::microphone}},
      {{}, {}},
  };
  for (const Row& row : rows) EXPECT_EQ(audioRoles(row.names), row.roles);
}

TEST(MovieReader, PQClipIsToneMapped) {
  QTemporaryDir folder;
  const QString clip = folder.filePath(QStringLiteral("hdr.mp4"));
  // Full-white PQ signal is 10,000 cd/m²: far above standard white, yet it must not clip past the curve.
  const auto made = ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                            QStringLiteral("color=c=white:size=64x64:rate=10:duration=0.3"), QStringLiteral("-vf"),
                            QStringLiteral("format=yuv420p10le"), QStringLiteral("-c:v"), QStringLiteral("libx265"),
                            QStringLiteral("-x265-params"),
                            QStringLiteral("log-level=error:colorprim=bt2020:transfer=smpte2084:colormatrix=bt2020nc"),
                            QStringLiteral("-color_primaries"), QStringLiteral("bt2020"), QStringLiteral("-color_trc"),
                            QStringLiteral("smpte2084"), QStringLiteral("-colorspace"), QStringLiteral("bt2020nc"), clip});
  ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
  const auto reader = MovieReader::open(clip.toStdString());
  ASSERT_TRUE(reader);
  EXPECT_TRUE((*reader)->info().isHDR);
  EXPECT_EQ((*reader)->videoTags().transfer, VideoColorTags::pq);
  const auto frame = (*reader)->nextFrame();
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->tags.transfer, VideoColorTags::pq);
  const QRgb centre = frame->image.pixel(32, 32);
  // Tone-mapped white just below standard white, grey stays grey.
  EXPECT_GE(qRed(centre), 250);
  EXPECT_NEAR(qRed(centre), qBlue(centre), 3);
  const VideoColorTags out = VideoHDR::tagged(frame->tags, VideoColorRange::toneMapped);
  EXPECT_EQ(out.transfer, VideoColorTags::bt709);
}

}  // namespace
}  // namespace pictavo
