#include "media/export/movie_reader.h"
#include "media/export/movie_frame_cursor.h"

#include "media/export/video_export_test_support.h"
#include "media/scene/frame_buffer_pool.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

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
  for (int y = 0; y < 180; ++y)
    for (int x = 0; x < 320; ++x) ASSERT_EQ(qAlpha(first->image.pixel(x, y)), 255) << x << "," << y;
  EXPECT_TRUE(first->opaque);
  const auto later = (*reader)->frame(0.5);
  ASSERT_TRUE(later);
  EXPECT_NEAR(later->time, 0.48, 0.001);  // the frame showing at 0.5 s started at 12/25 s

  std::size_t frames = 0;
  EXPECT_TRUE((*reader)->readAudio(0, 1, [&](const float*, std::size_t n) { return (frames += n, true); }));
  EXPECT_NEAR(double(frames), 48000, 2048);
}

// Only a format without alpha vouches for its pictures being opaque: a movie whose pictures have alpha is not
// taken for one, and its pictures' colours are premultiplied as the picture's format says.
TEST(MovieReader, PicturesWithAlphaAreNotMarkedOpaqueAndArePremultiplied) {
  QTemporaryDir folder;
  const QString movie = folder.filePath(QStringLiteral("alpha.mov"));
  ASSERT_EQ(ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                    QStringLiteral("color=c=red@0.5:size=64x36:rate=10:duration=0.3,format=rgba"),
                    QStringLiteral("-c:v"), QStringLiteral("png"), movie})
                .exitCode,
            0);
  const auto reader = MovieReader::open(movie.toStdString());
  ASSERT_TRUE(reader) << reader.error().errorDescription().toStdString();
  const auto first = (*reader)->nextFrame();
  ASSERT_TRUE(first);
  EXPECT_FALSE(first->opaque);
  // Half-transparent red, as the premultiplied picture holds it.
  const QRgb pixel = first->image.pixel(10, 10);
  EXPECT_NEAR(qAlpha(pixel), 128, 1);
  EXPECT_NEAR(qRed(pixel), 128, 1);
  EXPECT_EQ(qGreen(pixel), 0);
  EXPECT_EQ(qBlue(pixel), 0);
}

// Frames handed out as planes for the drawing threads become, there, the very pictures the reader makes itself:
// in each range and matrix a recording may be tagged with. Other formats still come as pictures.
TEST(MovieReader, PlanesToDrawBecomeTheReadersOwnPictures) {
  QTemporaryDir folder;
  struct Case {
    const char* name;
    QStringList encoding;
    bool planes;
  };
  const Case cases[] = {
      {"limited BT.709", {"-pix_fmt", "yuv420p", "-color_range", "tv", "-colorspace", "bt709"}, true},
      {"full range", {"-pix_fmt", "yuvj420p", "-color_range", "pc"}, true},
      {"BT.2020", {"-pix_fmt", "yuv420p", "-colorspace", "bt2020nc", "-color_primaries", "bt2020"}, true},
      {"4:4:4", {"-pix_fmt", "yuv444p"}, false},
  };
  FrameBufferPool pool(2);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString movie = folder.filePath(QStringLiteral("movie.mp4"));
    ASSERT_EQ(ffmpeg(QStringList{"-f", "lavfi", "-i", "testsrc2=size=98x66:rate=10:duration=0.5", "-c:v", "libx264"} +
                     c.encoding + QStringList{movie})
                  .exitCode,
              0);
    auto plain = MovieReader::open(movie.toStdString());
    auto drawn = MovieReader::open(movie.toStdString());
    ASSERT_TRUE(plain && drawn);
    (*drawn)->keepPlanesToDraw();
    int frames = 0;
    while (auto expected = (*plain)->nextFrame()) {
      auto frame = (*drawn)->nextFrame();
      ASSERT_TRUE(frame);
      EXPECT_EQ(bool(frame->planes), c.planes);
      EXPECT_EQ(frame->opaque, expected->opaque);
      const QImage picture = frame->planes ? MovieReader::picture(*frame->planes, pool) : frame->image;
      ASSERT_EQ(picture.size(), expected->image.size());
      EXPECT_EQ(picture, expected->image) << "frame " << frames;
      ++frames;
    }
    EXPECT_EQ(frames, 5);
    EXPECT_FALSE((*drawn)->nextFrame());
  }
}

// Matroska keeps frame times in thousandths of a second, so a 30 fps movie's frames start up to half a
// thousandth after their moments: read straight on, each moment still shows its own frame, the one a seek to it
// finds, never the one before again.
TEST(MovieFrameCursor, EachMomentShowsTheFrameASeekToItFinds) {
  QTemporaryDir folder;
  const QString movie = folder.filePath(QStringLiteral("rounded.mkv"));
  ASSERT_EQ(ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                    QStringLiteral("testsrc2=size=64x36:rate=30:duration=1"), QStringLiteral("-c:v"),
                    QStringLiteral("libx264"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), movie})
                .exitCode,
            0);
  const auto read = MovieReader::open(movie.toStdString());
  const auto sought = MovieReader::open(movie.toStdString());
  ASSERT_TRUE(read && sought);
  MovieFrameCursor cursor(**read);
  std::vector<double> shown;
  for (int k = 0; k < 30; ++k) {
    const double moment = k / 30.0;
    const auto frame = cursor.at(moment);
    const auto found = (*sought)->frame(moment);
    ASSERT_TRUE(frame && found) << moment;
    EXPECT_EQ(frame->time, found->time) << moment;
    shown.push_back(frame->time);
  }
  EXPECT_EQ(std::ranges::adjacent_find(shown), shown.end()) << "a frame shown twice";
  // A step back of less than a thousandth, as a pause a moment after the last frame played asks, shows the frame
  // before when that one is what a seek finds.
  for (int k = 1; k < 30; ++k) {
    const double moment = shown[k];
    for (const double back : {0.0002, 0.0008}) {
      ASSERT_TRUE(cursor.at(moment));
      const auto frame = cursor.at(moment - back);
      const auto found = (*sought)->frame(moment - back);
      ASSERT_TRUE(frame && found) << moment << " " << back;
      EXPECT_EQ(frame->time, found->time) << moment << " less " << back;
    }
  }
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

// What holds no movie is said in the application's words, not the decoder's.
TEST(MovieReader, AFileThatHoldsNoMovieIsCalledDamaged) {
  QTemporaryDir folder;
  const QString sparse = folder.filePath(QStringLiteral("video.mp4"));
  QFile zeros(sparse);
  ASSERT_TRUE(zeros.open(QIODevice::WriteOnly) && zeros.resize(qint64(8) << 30));
  zeros.close();
  const QString text = folder.filePath(QStringLiteral("notes.mp4"));
  QFile notes(text);
  ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
  notes.write("not a movie at all");
  notes.close();
  for (const QString& file : {sparse, text}) {
    SCOPED_TRACE(file.toStdString());
    EXPECT_EQ(MovieReader::open(file.toStdString()).error(),
              VideoExportError::failed(QStringLiteral("The recording's file is damaged or isn't a movie.")));
  }
}

// A recording's folder holds its own files: a link in it, to a movie or to a folder outside, is never read.
TEST(MovieReader, AFileOrFolderThatIsALinkIsNotRead) {
  QTemporaryDir root;
  const std::filesystem::path outside = root.filePath(QStringLiteral("outside")).toStdString();
  const std::filesystem::path item = root.filePath(QStringLiteral("item")).toStdString();
  std::filesystem::create_directories(outside);
  std::filesystem::create_directories(item);
  ASSERT_TRUE(exporttest::makeRecording(QString::fromStdString((outside / "video.mp4").string()), {.seconds = 1}));
  std::filesystem::create_symlink(outside / "video.mp4", item / "camera.mp4");
  std::filesystem::create_directory_symlink(outside, root.filePath(QStringLiteral("linked")).toStdString());
  struct Row {
    std::filesystem::path file;
    bool read;
  };
  const Row rows[] = {
      {outside / "video.mp4", true},
      {item / "camera.mp4", false},
      {std::filesystem::path(root.filePath(QStringLiteral("linked")).toStdString()) / "video.mp4", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.file.string());
    EXPECT_EQ(MovieReader::open(row.file).has_value(), row.read);
    EXPECT_EQ(MovieReader::openSound(row.file).has_value(), row.read);
    EXPECT_EQ(MovieReader::openAudio(row.file, {0}, [](int) { return 1; }, 48000).at(0) != nullptr, row.read);
  }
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

// Grey bands at known 10-bit luma codes, encoded losslessly with the given transfer tag.
bool makeGreyBands(const QString& movie, const std::vector<int>& codes, const QString& transfer) {
  const int width = int(codes.size()) * 16, height = 16;
  std::vector<std::uint16_t> frame;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) frame.push_back(std::uint16_t(codes[std::size_t(x / 16)]));
  frame.resize(frame.size() + std::size_t(width * height / 2), 512);  // neutral chroma
  const QString raw = movie + QStringLiteral(".yuv");
  QFile file(raw);
  if (!file.open(QIODevice::WriteOnly)) return false;
  for (int i = 0; i < 3; ++i) file.write(reinterpret_cast<const char*>(frame.data()), qint64(frame.size() * 2));
  file.close();
  return ffmpeg({QStringLiteral("-f"), QStringLiteral("rawvideo"), QStringLiteral("-pix_fmt"),
                 QStringLiteral("yuv420p10le"), QStringLiteral("-s"), QStringLiteral("%1x%2").arg(width).arg(height),
                 QStringLiteral("-r"), QStringLiteral("10"), QStringLiteral("-i"), raw, QStringLiteral("-c:v"),
                 QStringLiteral("libx265"), QStringLiteral("-x265-params"),
                 QStringLiteral("log-level=error:lossless=1:colorprim=bt2020:transfer=%1:colormatrix=bt2020nc").arg(transfer),
                 QStringLiteral("-color_primaries"), QStringLiteral("bt2020"), QStringLiteral("-color_trc"), transfer,
                 QStringLiteral("-colorspace"), QStringLiteral("bt2020nc"), movie})
             .exitCode == 0;
}

// The published curves, as a second opinion on the reader's tables: relative to standard-range white.
double pqLinear(double e) {
  const double m1 = 2610.0 / 16384, m2 = 2523.0 / 4096 * 128, c1 = 3424.0 / 4096, c2 = 2413.0 / 4096 * 32,
               c3 = 2392.0 / 4096 * 32;
  const double p = std::pow(e, 1 / m2);
  return 10000 * std::pow(std::max(p - c1, 0.0) / (c2 - c3 * p), 1 / m1) / 203;
}
double hlgLinear(double e) {
  const double a = 0.17883277, b = 1 - 4 * a, c = 0.5 - a * std::log(4 * a);
  const double scene = e <= 0.5 ? e * e / 3 : (std::exp((e - c) / a) + b) / 12;
  return scene / 0.26496256;  // the scene light of HLG's reference white, 75 %
}
int srgbByte(double linear) {
  const double v = std::clamp(linear, 0.0, 1.0);
  return int(std::lround(255 * (v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1 / 2.4) - 0.055)));
}

TEST(MovieReader, HDRGreysFollowTheirCurveAndTheToneMap) {
  const std::vector<int> codes = {64, 200, 400, 572, 660, 700, 800, 940};
  struct Row {
    QString transfer;
    double (*linear)(double);
  };
  const Row rows[] = {{QStringLiteral("smpte2084"), pqLinear}, {QStringLiteral("arib-std-b67"), hlgLinear}};
  QTemporaryDir folder;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.transfer.toStdString());
    const QString movie = folder.filePath(row.transfer + QStringLiteral(".mp4"));
    ASSERT_TRUE(makeGreyBands(movie, codes, row.transfer));
    const auto reader = MovieReader::open(movie.toStdString());
    ASSERT_TRUE(reader);
    const auto frame = (*reader)->nextFrame();
    ASSERT_TRUE(frame);
    for (std::size_t i = 0; i < codes.size(); ++i) {
      SCOPED_TRACE(codes[i]);
      const double signal = (codes[i] - 64) / 876.0;  // narrow range
      const int expected = srgbByte(VideoHDR::toneMapped(float(row.linear(signal))));
      const QRgb pixel = frame->image.pixel(int(i) * 16 + 8, 8);
      EXPECT_EQ(qAlpha(pixel), 255);
      // FFmpeg's scaler puts 16-bit full scale at 255/256 of the true one: up to two codes where a curve is
      // steepest.
      for (int channel : {qRed(pixel), qGreen(pixel), qBlue(pixel)}) EXPECT_NEAR(channel, expected, 2);
    }
  }
}

}  // namespace
}  // namespace pictavo
