#include "media/export/video_export.h"

#include "capture/engine/recording/recording_writer.h"
#include "capture/engine/recording/x264_frame_threads.h"
#include "media/export/movie_encoder.h"
#include "media/export/movie_export_test_support.h"
#include "media/export/movie_frame_cursor.h"
#include "media/export/movie_reader.h"
#include "media/export/video_export_settings.h"
#include "media/export/video_export_test_support.h"
#include "media/export/video_file_info.h"
#include "media/export/video_scene_source.h"
#include "media/scene/video_scene_test_support.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <vector>

namespace pictavo {
namespace {

using namespace exporttest;

std::expected<void, VideoExportError> write(const QString& source, const VideoEdit& edit,
                                            const VideoExportSettings& settings, const QString& output) {
  VideoExportTask task;
  return VideoExport::writeMovie(source.toStdString(), edit, nullptr, settings, output.toStdString(), task, {});
}

TEST(VideoExportMovie, PassThroughMovieIsWhatPlayersExpect) {
  QTemporaryDir folder;
  const QString source = folder.filePath(QStringLiteral("video.mp4"));
  ASSERT_TRUE(makeRecording(source, {.size = QStringLiteral("322x182"), .rate = 30, .seconds = 5}));
  const QString out = folder.filePath(QStringLiteral("out.mp4"));
  VideoExportSettings settings;
  settings.framesPerSecond = 30;
  ASSERT_TRUE(write(source, VideoEdit{}, settings, out));

  const auto probed = probe(out);
  const auto* video = stream(probed, "video");
  const auto* audio = stream(probed, "audio");
  ASSERT_TRUE(video && audio);
  EXPECT_EQ((*video)["codec_name"], "h264");
  EXPECT_EQ((*video)["profile"], "High");
  EXPECT_EQ((*video)["pix_fmt"], "yuv420p");
  EXPECT_EQ((*video)["width"], 322);
  EXPECT_EQ((*video)["height"], 182);
  EXPECT_EQ((*video)["r_frame_rate"], "30/1");
  EXPECT_FALSE(video->contains("color_primaries") && (*video)["color_primaries"] != "unknown");
  EXPECT_EQ((*audio)["codec_name"], "aac");
  EXPECT_EQ((*audio)["sample_rate"], "48000");
  EXPECT_EQ((*audio)["channels"], 2);
  const double frame = 1.0 / 30;
  EXPECT_NEAR(number(*video, "duration"), 5.0, frame);
  EXPECT_NEAR(number(*audio, "duration"), 5.0, frame);
  EXPECT_LE(std::abs(number(*audio, "start_time") - number(*video, "start_time")), 0.040);

  const auto keys = keyFrameTimes(out);
  ASSERT_FALSE(keys.empty());
  EXPECT_NEAR(keys.front(), 0, frame);
  for (std::size_t i = 1; i < keys.size(); ++i) EXPECT_LE(keys[i] - keys[i - 1], 2.0 + 1e-6);
  EXPECT_LE(5.0 - keys.back(), 2.0 + 1e-6);

  const auto boxes = topLevelBoxes(out);
  const auto moov = std::find(boxes.begin(), boxes.end(), "moov");
  const auto mdat = std::find(boxes.begin(), boxes.end(), "mdat");
  ASSERT_TRUE(moov != boxes.end() && mdat != boxes.end());
  EXPECT_LT(moov, mdat);

  // The average video rate follows the rule (within the encoder's rate control over a short clip).
  const double expected = double(RecordingWriter::exportBitRate(30, VideoQuality::standard, VideoCodec::h264, 322, 182));
  EXPECT_NEAR(number(*video, "bit_rate") / expected, 1.0, 0.5);
}

TEST(VideoExportMovie, EditedMovieLastsTheEditedLengthAtTheCroppedSize) {
  QTemporaryDir folder;
  const QString source = folder.filePath(QStringLiteral("video.mp4"));
  ASSERT_TRUE(makeRecording(source, {.seconds = 3}));
  VideoEdit edit;
  edit.cuts.push_back({QUuid::createUuid(), 0.5, 1.5});
  edit.crop = QRectF(0, 0, 0.5, 0.5);
  const QString out = folder.filePath(QStringLiteral("out.mp4"));
  VideoExportSettings settings;
  settings.framesPerSecond = 24;
  ASSERT_TRUE(write(source, edit, settings, out));

  const auto probed = probe(out);
  const auto* video = stream(probed, "video");
  const auto* audio = stream(probed, "audio");
  ASSERT_TRUE(video && audio);
  EXPECT_EQ((*video)["width"], 160);
  EXPECT_EQ((*video)["height"], 90);
  EXPECT_EQ((*video)["r_frame_rate"], "24/1");
  EXPECT_NEAR(number(*video, "duration"), 2.0, 1.0 / 24);
  EXPECT_NEAR(number(*audio, "duration"), 2.0, 1.0 / 24);
  const auto keys = keyFrameTimes(out);
  for (std::size_t i = 1; i < keys.size(); ++i) EXPECT_LE(keys[i] - keys[i - 1], 2.0 + 1e-6);
}

// Frames are drawn on several threads at once: the movie must still hold every frame once, in order. The source's
// brightness rises with every frame, so a frame out of place, lost or doubled breaks the rise. Once with padding
// only, once with a framed look and a zoom whose moves are motion-blurred (several scenes a frame).
TEST(VideoExportMovie, EditedFramesKeepTheirOrder) {
  QTemporaryDir folder;
  const QString source = folder.filePath(QStringLiteral("ramp.mp4"));
  const QString ramp = QStringLiteral("nullsrc=size=160x90:rate=30:duration=3,geq=lum='20+N*2':cb=128:cr=128");
  ASSERT_EQ(ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), ramp, QStringLiteral("-c:v"),
                    QStringLiteral("libx264"), QStringLiteral("-qp"), QStringLiteral("0"), QStringLiteral("-pix_fmt"),
                    QStringLiteral("yuv420p"), source})
                .exitCode,
            0);
  VideoLook look;
  look.padding = 0.1;
  VideoEdit padded;
  padded.look = look.normalized();
  VideoEdit zoomed;
  look.background = QStringLiteral("aurora");
  look.roundness = 1;
  look.shadow = 0.6;
  zoomed.look = look.normalized();
  VideoZoom zoom;
  zoom.start = 0.5, zoom.end = 2.5, zoom.scale = 1.8, zoom.focus = QPointF(0.5, 0.5);
  zoomed.zooms = std::vector{zoom};
  zoomed.motionBlur = 1;
  for (const VideoEdit& edit : {padded, zoomed}) {
    const QString out = folder.filePath(QStringLiteral("out.mp4"));
    VideoExportSettings settings;
    settings.framesPerSecond = 30;
    ASSERT_TRUE(write(source, edit, settings, out));

    const QString centre = QStringLiteral("crop=16:16,signalstats,metadata=print:key=lavfi.signalstats.YAVG:file=-");
    const auto measured = ffmpeg({QStringLiteral("-i"), out, QStringLiteral("-vf"), centre, QStringLiteral("-f"),
                                  QStringLiteral("null"), QStringLiteral("-")});
    ASSERT_EQ(measured.exitCode, 0) << measured.err.toStdString();
    std::vector<double> brightness;
    for (const QString& line : measured.out.split(QLatin1Char('\n')))
      if (line.startsWith(QStringLiteral("lavfi.signalstats.YAVG=")))
        brightness.push_back(line.section(QLatin1Char('='), 1).toDouble());
    ASSERT_EQ(brightness.size(), 90u);
    for (std::size_t i = 1; i < brightness.size(); ++i)
      EXPECT_GT(brightness[i], brightness[i - 1] + 0.5) << "frame " << i << (edit.zooms ? ", zoomed" : "");
  }
}

// Each frame's mean luma and chroma levels (signalstats), in order.
std::vector<std::array<double, 3>> planeMeans(const QString& file) {
  const auto measured = ffmpeg({QStringLiteral("-i"), file, QStringLiteral("-vf"),
                                QStringLiteral("signalstats,metadata=print:file=-"), QStringLiteral("-f"),
                                QStringLiteral("null"), QStringLiteral("-")});
  std::vector<std::array<double, 3>> means;
  const QString keys[] = {QStringLiteral("lavfi.signalstats.YAVG="), QStringLiteral("lavfi.signalstats.UAVG="),
                          QStringLiteral("lavfi.signalstats.VAVG=")};
  for (const QString& line : measured.out.split(QLatin1Char('\n')))
    for (std::size_t k = 0; k < 3; ++k)
      if (line.startsWith(keys[k])) {
        if (k == 0) means.push_back({});
        if (!means.empty()) means.back()[k] = line.section(QLatin1Char('='), 1).toDouble();
      }
  return means;
}

// Presentation times of the video's frames, in seconds, in order.
std::vector<double> framePresentationTimes(const QString& file) {
  const auto run = runTool(QStringLiteral("ffprobe"),
                           {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"),
                            QStringLiteral("v:0"), QStringLiteral("-show_entries"), QStringLiteral("frame=pts_time"),
                            QStringLiteral("-of"), QStringLiteral("csv=p=0"), file});
  std::vector<double> times;
  for (const QString& line : run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) times.push_back(line.toDouble());
  return times;
}

// An export with nothing to draw hands the decoded pictures to the encoder as they are: every frame at its time, in
// the source's range, at the source's levels. A flat picture darker than black and saturated beyond what RGB holds
// keeps its levels only so; a noisy one checks that no plane is shifted or mixed up.
TEST(VideoExportMovie, PassThroughKeepsTheDecodedPictures) {
  QTemporaryDir folder;
  const QString clips[] = {
      QStringLiteral("nullsrc=size=320x180:rate=30:duration=2,geq=lum=10:cb=60:cr=210"),
      QStringLiteral("testsrc2=size=320x180:rate=30:duration=2,noise=alls=40:allf=t+u"),
  };
  for (const QString& clip : clips) {
    SCOPED_TRACE(clip.toStdString());
    const QString source = folder.filePath(QStringLiteral("source.mp4"));
    ASSERT_EQ(ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), clip,
                      QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-pix_fmt"),
                      QStringLiteral("yuv420p"), QStringLiteral("-color_range"), QStringLiteral("tv"), source})
                  .exitCode,
              0);
    const QString out = folder.filePath(QStringLiteral("out.mp4"));
    ASSERT_TRUE(write(source, VideoEdit{}, VideoExportSettings{}, out));

    const auto sourceProbed = probe(source);
    const auto* sourceVideo = stream(sourceProbed, "video");
    const auto probed = probe(out);
    const auto* video = stream(probed, "video");
    ASSERT_TRUE(sourceVideo && video);
    EXPECT_EQ(video->value("color_range", ""), sourceVideo->value("color_range", ""));
    const auto sourceTimes = framePresentationTimes(source), times = framePresentationTimes(out);
    ASSERT_EQ(times.size(), 60u);
    ASSERT_EQ(times.size(), sourceTimes.size());
    for (std::size_t i = 0; i < times.size(); ++i)
      EXPECT_NEAR(times[i] - times[0], sourceTimes[i] - sourceTimes[0], 1e-3) << "frame " << i;

    const auto sourceMeans = planeMeans(source), means = planeMeans(out);
    ASSERT_EQ(means.size(), sourceMeans.size());
    for (std::size_t i = 0; i < means.size(); ++i)
      for (std::size_t k = 0; k < 3; ++k)
        EXPECT_NEAR(means[i][k], sourceMeans[i][k], 1.0) << "frame " << i << ", plane " << k;
  }
}

// libx264's frame threads as its options line in the movie names them.
int x264Threads(const QString& movie) {
  QFile file(movie);
  if (!file.open(QIODevice::ReadOnly)) return 0;
  const QByteArray bytes = file.readAll();
  const qsizetype at = bytes.indexOf(" threads=");
  return at < 0 ? 0 : bytes.mid(at + 9, 4).split(' ').front().toInt();
}

// Frames that cost the same each (nothing drawn) keep libx264 spread as FFmpeg's own tool has it up to 1080p, where
// deeper frame threads only take memory; drawn frames, some of which take several times the others, and larger
// pictures get the deeper ones where the machine is small enough for them.
TEST(VideoExportMovie, OnlyDrawnFramesAndLargePicturesGetDeeperEncoderThreads) {
  QTemporaryDir folder;
  VideoEdit drawn;
  drawn.look = scenetest::framedLook();
  struct Row {
    const char* name;
    QSize size;
    VideoEdit edit;
    bool deep;
  };
  for (const Row& row : {Row{"720p passed through", {1280, 720}, VideoEdit{}, false},
                         Row{"720p drawn", {1280, 720}, drawn, true},
                         Row{"2160p passed through", {3840, 2160}, VideoEdit{}, true}}) {
    SCOPED_TRACE(row.name);
    const QString source = folder.filePath(QStringLiteral("source.mp4"));
    ASSERT_EQ(ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                      QStringLiteral("testsrc2=size=%1x%2:rate=30:duration=0.3")
                          .arg(row.size.width())
                          .arg(row.size.height()),
                      QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"),
                      MovieEncoderSettings{}.preset, QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), source})
                  .exitCode,
              0);
    const int peer = x264Threads(source);
    ASSERT_GT(peer, 0);
    const int deep = x264FrameThreads(row.size);
    const QString out = folder.filePath(QStringLiteral("out.mp4"));
    ASSERT_TRUE(write(source, row.edit, VideoExportSettings{}, out));
    EXPECT_EQ(x264Threads(out), row.deep && deep > 0 ? deep : peer);
  }
}

TEST(VideoExportMovie, ColourHandlingPerRange) {
  QTemporaryDir folder;
  const QString sdr = folder.filePath(QStringLiteral("sdr.mp4"));
  const QString hdr = folder.filePath(QStringLiteral("hdr.mp4"));
  ASSERT_TRUE(makeRecording(sdr, {.seconds = 1, .audioTracks = 0}));
  ASSERT_TRUE(makeRecording(hdr, {.seconds = 1, .audioTracks = 0, .hdr = true}));
  struct Row {
    QString source;
    bool keepsHDR;
    VideoCodec codec;
    std::string codecName, profile, pixelFormat, primaries, transfer;
  };
  const Row rows[] = {
      {sdr, true, VideoCodec::h264, "h264", "High", "yuv420p", "", ""},
      {sdr, false, VideoCodec::hevc, "hevc", "Main", "yuv420p", "", ""},
      {hdr, false, VideoCodec::h264, "h264", "High", "yuv420p", "bt709", "bt709"},
      // Kept HDR is always HEVC Main 10, whatever codec was chosen.
      {hdr, true, VideoCodec::h264, "hevc", "Main 10", "yuv420p10le", "bt2020", "smpte2084"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.source.toStdString() + " keeps " + std::to_string(row.keepsHDR));
    const QString out = folder.filePath(QStringLiteral("out.mp4"));
    VideoExportSettings settings;
    settings.keepsHDR = row.keepsHDR;
    settings.codec = row.codec;
    ASSERT_TRUE(write(row.source, VideoEdit{}, settings, out));
    const auto probed = probe(out);
    const auto* video = stream(probed, "video");
    ASSERT_TRUE(video);
    EXPECT_EQ((*video)["codec_name"], row.codecName);
    EXPECT_EQ((*video)["profile"], row.profile);
    EXPECT_EQ((*video)["pix_fmt"], row.pixelFormat);
    EXPECT_EQ(video->value("color_primaries", ""), row.primaries);
    EXPECT_EQ(video->value("color_transfer", ""), row.transfer);
    if (row.codecName == "hevc") {
      EXPECT_EQ((*video)["codec_tag_string"], "hvc1");
    }
    EXPECT_EQ(stream(probed, "audio"), nullptr);
    QFile::remove(out);
  }
}

TEST(VideoExportMovie, MutedRecordingHasNoSoundAndAFileWithoutVideoIsRefused) {
  QTemporaryDir folder;
  const QString source = folder.filePath(QStringLiteral("video.mp4"));
  ASSERT_TRUE(makeRecording(source, {.seconds = 1}));
  VideoEdit muted;
  muted.mutesMicrophone = true;
  const QString out = folder.filePath(QStringLiteral("out.mp4"));
  ASSERT_TRUE(write(source, muted, {}, out));
  EXPECT_EQ(stream(probe(out), "audio"), nullptr);

  const QString sound = folder.filePath(QStringLiteral("sound.m4a"));
  ASSERT_TRUE(makeRecording(sound, {.seconds = 1, .video = false}));
  const auto refused = write(sound, VideoEdit{}, {}, folder.filePath(QStringLiteral("none.mp4")));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), VideoExportError::noVideo());
}

// The movie's frames as FFmpeg's own tool shows them: opaque ARGB32 pictures, in the matrix and range the movie is
// tagged with.
std::vector<QImage> decodedFrames(const QString& movie, QSize size, const QString& raw) {
  const auto decoded = ffmpeg({QStringLiteral("-i"), movie, QStringLiteral("-vf"),
                               QStringLiteral("scale=in_color_matrix=bt709:in_range=tv:out_range=pc:"
                                              "flags=accurate_rnd+full_chroma_int,format=bgra"),
                               QStringLiteral("-f"), QStringLiteral("rawvideo"), raw});
  std::vector<QImage> frames;
  QFile file(raw);
  if (decoded.exitCode != 0 || !file.open(QIODevice::ReadOnly)) return frames;
  const QByteArray bytes = file.readAll();
  const qsizetype frameBytes = qsizetype(size.width()) * size.height() * 4;
  for (qsizetype at = 0; frameBytes > 0 && at + frameBytes <= bytes.size(); at += frameBytes) {
    QImage frame(size, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < size.height(); ++y)
      std::memcpy(frame.scanLine(y), bytes.constData() + at + qsizetype(y) * size.width() * 4, size.width() * 4);
    frames.push_back(std::move(frame));
  }
  return frames;
}

// Each frame of a framed look with a zoom (its motion-blurred ramps and its hold) and a drawn pointer that keeps
// moving is the picture the editor shows paused at that frame's moment: within the encoder's loss of it, and
// nearer to it than to its neighbours' pictures, at the sizes the picture and the canvas come in, and at twice the
// recording's rate, where each recorded frame is drawn at two moments.
TEST(VideoExportMovie, EditedFramesAreWhatTheEditorShowsAtTheirMoments) {
  QTemporaryDir folder;
  struct Case {
    QString size;
    int rate;
  };
  for (const auto& [size, rate] : {Case{QStringLiteral("320x180"), 30}, Case{QStringLiteral("322x240"), 30},
                                   Case{QStringLiteral("320x180"), 60}}) {
    SCOPED_TRACE(size.toStdString() + " at " + std::to_string(rate));
    const QString source = folder.filePath(QStringLiteral("source.mp4"));
    ASSERT_EQ(ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                      QStringLiteral("testsrc2=size=%1:rate=30:duration=2").arg(size), QStringLiteral("-c:v"),
                      QStringLiteral("libx264"), QStringLiteral("-qp"), QStringLiteral("0"),
                      QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), source})
                  .exitCode,
              0);
    auto reader = MovieReader::open(source.toStdString());
    ASSERT_TRUE(reader);
    const VideoFileInfo info = (*reader)->info();
    auto events = scenetest::events(info.duration);
    events->source.frame = {0, 0, info.pixelSize.width(), info.pixelSize.height()};
    events->source.videoSize = {info.pixelSize.width(), info.pixelSize.height()};
    for (int i = 0; i <= 120; ++i) events->cursor.push_back({i / 60.0, 40 + 2.0 * i, 60 + 0.5 * i});
    VideoEdit edit;
    edit.look = scenetest::framedLook();
    VideoZoom zoom;
    zoom.start = 0.4, zoom.end = 1.6, zoom.scale = 1.8, zoom.focus = QPointF(0.4, 0.5);
    edit.zooms = std::vector{zoom};
    edit.cursor = VideoCursorStyle{};
    const QString out = folder.filePath(QStringLiteral("out.mp4"));
    VideoExportSettings settings;
    settings.framesPerSecond = rate;
    settings.quality = VideoQuality::high;
    VideoExportTask task;
    ASSERT_TRUE(VideoExport::writeMovie(source.toStdString(), edit, events, settings, out.toStdString(), task, {}));
    const auto probed = probe(out);
    const auto* video = stream(probed, "video");
    ASSERT_TRUE(video);
    const QSize written((*video)["width"].get<int>(), (*video)["height"].get<int>());
    const auto frames = decodedFrames(out, written, folder.filePath(QStringLiteral("frames.bgra")));
    ASSERT_EQ(frames.size(), std::size_t(2 * rate));

    // The editor's scene as its window makes it, each paused moment drawn with the export's frame as its shutter.
    VideoSceneRenderer::Source scene;
    scene.events = events;
    scene.size = info.pixelSize;
    scene.duration = info.duration;
    const VideoTimeMap map(edit, info.duration);
    const VideoSceneSource editor(std::make_shared<const VideoSceneRenderer>(edit, scene), map,
                                  (*reader)->orientation(), VideoSceneRenderer::previewSampleLimit);
    MovieFrameCursor cursor(**reader);
    std::vector<QImage> shown;
    for (std::size_t i = 0; i < frames.size(); ++i) {
      const double t = double(i) / rate;
      const auto recorded = cursor.at(map.sourceTime(t));
      ASSERT_TRUE(recorded);
      shown.push_back(editor.preview(recorded->image, std::nullopt, t, written, 1.0 / rate,
                                     VideoSceneRenderer::defaultSampleLimit,
                                     VideoSceneRenderer::alphaOf(recorded->opaque)));
      ASSERT_EQ(shown.back().size(), written);
    }
    // The neighbours that show other recorded frames.
    const std::size_t step = std::size_t(rate / 30);
    for (std::size_t i = 0; i < frames.size(); ++i) {
      const double same = meanDifference(frames[i], shown[i]);
      const double neighbour = std::min(i >= step ? meanDifference(frames[i], shown[i - step]) : 255.0,
                                        i + step < shown.size() ? meanDifference(frames[i], shown[i + step]) : 255.0);
      EXPECT_LT(same, 7.0) << "frame " << i;
      EXPECT_LT(same, neighbour) << "frame " << i;
    }
  }
}

// A screen recording mostly stands still and takes far less than the rate it is encoded at, with busy stretches
// (a window playing a picture) and edited parts between: the estimate follows seconds of the edit spread over it,
// written as the export writes them, within a fifth of the file, where the nominal rate was off severalfold.
TEST(VideoExportMovie, TheEstimateFollowsWhatSamplesOfTheEditTook) {
  QTemporaryDir folder;
  const VideoEdit edited = scenetest::zoomSpeedCutAndMask();
  struct Case {
    const char* name;
    QString source;
    VideoEdit edit;
    double within = 0.2;
  };
  const QString busyTwice =
      "smptehdbars=s=640x360:r=30:d=12[b];testsrc2=s=240x136:r=30:d=12[w];"
      "[b][w]overlay=x=200:y=100:enable='between(t,1,3)+between(t,8,10)'";
  const Case cases[] = {
      {"a still page with a moving pointer",
       "color=c=0xf4f4f4:s=640x360:r=30:d=8[b];color=c=0x203060:s=12x18:r=30:d=8[p];"
       "[b]drawbox=x=40:y=40:w=400:h=30:c=0x808080:t=fill[page];[page][p]overlay=x='100+t*40':y=200",
       {}, 0.35},  // a file of a few kilobytes, where the container's own bytes weigh
      {"moving texture", "testsrc2=s=640x360:r=30:d=8", {}},
      {"a desktop with a window playing twice", busyTwice, {}},
      {"the same zoomed, sped up, cut and masked", busyTwice, edited},
  };
  double worstNominal = 0;
  for (const Case& c : cases) {
    const QString movie = folder.filePath(QStringLiteral("%1.mp4").arg(QString::fromLatin1(c.name)));
    if (!QFileInfo::exists(movie)) {
      const auto made = ffmpeg({"-f", "lavfi", "-i", c.source, "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt",
                                "yuv420p", movie});
      ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
    }
    const auto info = VideoFileInfo::load(movie.toStdString());
    ASSERT_TRUE(info) << c.name;
    VideoExportSettings settings;
    settings.framesPerSecond = 30;
    const auto factor = VideoExport::sampleMovieRateFactor(movie.toStdString(), c.edit, nullptr, settings, *info);
    ASSERT_TRUE(factor) << c.name << ": " << factor.error().message.toStdString();
    const double estimate = double(settings.estimatedByteCount(c.edit, *info, std::nullopt, *factor));
    const double nominal = double(settings.estimatedByteCount(c.edit, *info));
    const QString out = folder.filePath(QStringLiteral("%1-out.mp4").arg(QString::fromLatin1(c.name)));
    ASSERT_TRUE(write(movie, c.edit, settings, out)) << c.name;
    const double written = double(QFileInfo(out).size());
    EXPECT_NEAR(estimate / written, 1.0, c.within) << c.name << ": " << estimate << " estimated, " << written << " written";
    worstNominal = std::max(worstNominal, std::max(nominal / written, written / nominal));
  }
  EXPECT_GT(worstNominal, 2.0);
}

}  // namespace
}  // namespace pictavo
