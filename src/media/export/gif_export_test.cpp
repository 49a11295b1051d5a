#include "media/export/gif_export.h"

#include "foundation/files/disk_space.h"
#include "foundation/presentation/capture_ui.h"
#include "media/export/gif_frame_encoder.h"
#include "media/export/video_export.h"
#include "media/export/video_export_settings.h"
#include "media/export/video_export_test_support.h"
#include "media/export/video_file_info.h"
#include "media/scene/video_edit.h"
#include "platform/testing/event_loop.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>

namespace pictavo {
namespace {

using exporttest::ffmpeg;
using exporttest::pathText;
using exporttest::runTool;

std::filesystem::path testMovie(const QTemporaryDir& folder, const QString& name, int width, int height, int rate,
                                double seconds) {
  const std::filesystem::path movie = folder.filePath(name).toStdString();
  const auto made = ffmpeg({"-f", "lavfi", "-i",
                            QStringLiteral("testsrc=size=%1x%2:rate=%3:duration=%4").arg(width).arg(height).arg(rate).arg(seconds),
                            "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", pathText(movie)});
  EXPECT_EQ(made.exitCode, 0) << made.err.toStdString();
  return movie;
}

struct GIFFacts {
  int frames = 0;
  double duration = 0;
  int width = 0, height = 0;
  double framesPerSecond = 0;  // the average rate a player reads
};

// What another decoder makes of the file: its frames, their total duration and their size.
GIFFacts decodedByFFprobe(const std::filesystem::path& gif) {
  const auto run = runTool(QStringLiteral("ffprobe"),
                           {"-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                            "stream=nb_read_frames,width,height,avg_frame_rate:format=duration", "-of", "default=noprint_wrappers=1",
                            pathText(gif)});
  GIFFacts facts;
  for (const QString& line : run.out.split('\n')) {
    const QString value = line.section('=', 1);
    if (line.startsWith("nb_read_frames=")) facts.frames = value.toInt();
    if (line.startsWith("duration=")) facts.duration = value.toDouble();
    if (line.startsWith("width=")) facts.width = value.toInt();
    if (line.startsWith("height=")) facts.height = value.toInt();
    if (line.startsWith("avg_frame_rate=") && value.section('/', 1).toDouble() > 0)
      facts.framesPerSecond = value.section('/', 0, 0).toDouble() / value.section('/', 1).toDouble();
  }
  return facts;
}

struct GifsicleInfo {
  QString text;
  std::vector<int> delays;  // hundredths
  bool loopsForever = false;
  bool globalTable = false;
  int localTables = 0;
};

GifsicleInfo readByGifsicle(const std::filesystem::path& gif) {
  const auto run = runTool(QStringLiteral("gifsicle"), {"--info", pathText(gif)});
  GifsicleInfo info;
  info.text = run.out;
  info.loopsForever = run.out.contains(QStringLiteral("loop forever"));
  info.globalTable = run.out.contains(QStringLiteral("global color table"));
  info.localTables = int(run.out.count(QStringLiteral("local color table")));
  const QRegularExpression delay(QStringLiteral("delay (\\d+(?:\\.\\d+)?)s"));
  for (auto match = delay.globalMatch(run.out); match.hasNext();)
    info.delays.push_back(int(std::lround(match.next().captured(1).toDouble() * 100)));
  return info;
}

std::expected<void, VideoExportError> exportGIF(const std::filesystem::path& movie, const VideoEdit& edit, int fps,
                                                const std::filesystem::path& gif,
                                                std::vector<double>* progress = nullptr,
                                                VideoResolution resolution = VideoResolution::original) {
  VideoExportTask task;
  return VideoExport::writeGIF(movie, edit, nullptr, fps, resolution, gif, task, [&](double fraction) {
    if (progress) progress->push_back(fraction);
  });
}

TEST(GIFExport, ALoopingGIFWithLocalTablesAndDriftFreeDelays) {
  QTemporaryDir folder;
  const auto movie = testMovie(folder, "clip.mp4", 320, 180, 30, 2);
  const std::filesystem::path gif = folder.filePath("clip.gif").toStdString();
  std::vector<double> progress;
  ASSERT_TRUE(exportGIF(movie, VideoEdit{}, 15, gif, &progress));

  const GIFFacts facts = decodedByFFprobe(gif);
  EXPECT_EQ(facts.frames, 30);
  EXPECT_NEAR(facts.duration, 2.0, 0.011);
  EXPECT_EQ(facts.width, 320);
  EXPECT_EQ(facts.height, 180);
  const GifsicleInfo info = readByGifsicle(gif);
  EXPECT_TRUE(info.loopsForever) << info.text.toStdString();
  EXPECT_FALSE(info.globalTable) << info.text.toStdString();
  EXPECT_EQ(info.localTables, 30);
  ASSERT_GE(info.delays.size(), 6u);
  EXPECT_EQ(std::vector<int>(info.delays.begin(), info.delays.begin() + 6), (std::vector<int>{7, 6, 7, 7, 6, 7}));

  // 0.95 x k / 30 for each appended frame, then 1.
  ASSERT_EQ(progress.size(), 31u);
  EXPECT_DOUBLE_EQ(progress[0], 0.95 / 30);
  EXPECT_DOUBLE_EQ(progress[29], 0.95);
  EXPECT_EQ(progress.back(), 1.0);
  EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
}

TEST(GIFExport, ALongRecordingStopsAtThirtySeconds) {
  QTemporaryDir folder;
  const auto movie = testMovie(folder, "long.mp4", 96, 54, 10, 45);
  const std::filesystem::path gif = folder.filePath("long.gif").toStdString();
  ASSERT_TRUE(exportGIF(movie, VideoEdit{}, 15, gif));
  const GIFFacts facts = decodedByFFprobe(gif);
  EXPECT_EQ(facts.frames, 450);
  EXPECT_NEAR(facts.duration, 30.0, 0.011);
}

TEST(GIFExport, FrameRatesAndEditsSetCountSizeAndDelays) {
  QTemporaryDir folder;
  const auto movie = testMovie(folder, "clip.mp4", 160, 90, 30, 2);
  VideoEdit trimmed;
  trimmed.start = 0.5;
  trimmed.end = 1.5;
  VideoEdit cropped;
  cropped.crop = QRectF(0, 0, 0.5, 1);
  VideoEdit bubble;
  bubble.bubble = VideoBubble{};
  struct Case {
    const char* name;
    VideoEdit edit;
    int fps;
    int frames;
    QSize size;
    std::vector<int> firstDelays;
  };
  const Case cases[] = {
      {"24 fps", VideoEdit{}, 24, 48, {160, 90}, {4, 4, 5, 4, 4, 4, 4, 4, 5}},
      {"60 fps is 30", VideoEdit{}, 60, 60, {160, 90}, {3, 4, 3}},
      {"trimmed to 1 s", trimmed, 10, 10, {160, 90}, {10, 10}},
      {"cropped to the left half, rendered", cropped, 10, 20, {80, 90}, {10, 10}},
      {"bubble without a camera movie", bubble, 10, 20, {160, 90}, {10, 10}},
  };
  for (const Case& c : cases) {
    const std::filesystem::path gif = folder.filePath(QStringLiteral("%1.gif").arg(c.name)).toStdString();
    const auto written = exportGIF(movie, c.edit, c.fps, gif);
    ASSERT_TRUE(written) << c.name << ": " << written.error().errorDescription().toStdString();
    const GIFFacts facts = decodedByFFprobe(gif);
    EXPECT_EQ(facts.frames, c.frames) << c.name;
    EXPECT_NEAR(facts.framesPerSecond, std::min(c.fps, 30), 0.5) << c.name;
    EXPECT_EQ(QSize(facts.width, facts.height), c.size) << c.name;
    const auto delays = readByGifsicle(gif).delays;
    ASSERT_GE(delays.size(), c.firstDelays.size()) << c.name;
    EXPECT_EQ(std::vector<int>(delays.begin(), delays.begin() + std::ptrdiff_t(c.firstDelays.size())), c.firstDelays)
        << c.name;
  }
}

// Frames that a palette stores in few bytes and frames of noise that it cannot: the estimate from a few measured
// frames follows each file, where one fixed cost a pixel misses at least one of them by far.
TEST(GIFExport, TheEstimateFromMeasuredFramesFollowsTheFile) {
  QTemporaryDir folder;
  struct Case {
    const char* name;
    QString source;
  };
  const Case cases[] = {
      {"flat with a moving square", "color=c=0x285a8c:s=320x180:r=30:d=3[b];color=c=white:s=40x40:r=30:d=3[s];"
                                    "[b][s]overlay=x='t*80':y=60"},
      {"noise", "nullsrc=s=320x180:r=30:d=3,geq=lum='random(1)*255':cb=128:cr=128"},
  };
  double worstFixed = 0;
  for (const Case& c : cases) {
    const std::filesystem::path movie = folder.filePath(QStringLiteral("%1.mp4").arg(c.name)).toStdString();
    const auto made = ffmpeg({"-f", "lavfi", "-i", c.source, "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt",
                              "yuv420p", pathText(movie)});
    ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
    const auto info = VideoFileInfo::load(movie);
    ASSERT_TRUE(info) << c.name;
    const auto measured = VideoExport::sampleGIFBytesPerPixel(movie, VideoEdit{}, nullptr, VideoResolution::original);
    ASSERT_TRUE(measured) << c.name;
    VideoExportSettings settings;
    settings.format = RecordingFormat::gif;
    settings.framesPerSecond = 15;
    const double estimate = double(settings.estimatedByteCount(VideoEdit{}, *info, *measured));
    const double fixed = double(settings.estimatedByteCount(VideoEdit{}, *info));
    const std::filesystem::path gif = folder.filePath(QStringLiteral("%1.gif").arg(c.name)).toStdString();
    ASSERT_TRUE(exportGIF(movie, VideoEdit{}, 15, gif)) << c.name;
    const double written = double(std::filesystem::file_size(gif));
    EXPECT_NEAR(estimate / written, 1.0, 0.25) << c.name << ": " << estimate << " estimated, " << written << " written";
    worstFixed = std::max(worstFixed, std::max(fixed / written, written / fixed));
  }
  EXPECT_GT(worstFixed, 2.0);
}

TEST(GIFExport, AFileWithoutVideoFailsAndWritesNothing) {
  QTemporaryDir folder;
  const std::filesystem::path sound = folder.filePath("sound.m4a").toStdString();
  ASSERT_EQ(ffmpeg({"-f", "lavfi", "-i", "sine=duration=1", "-c:a", "aac", pathText(sound)}).exitCode, 0);
  const std::filesystem::path gif = folder.filePath("sound.gif").toStdString();
  const auto written = exportGIF(sound, VideoEdit{}, 15, gif);
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error(), VideoExportError::noVideo());
  EXPECT_FALSE(std::filesystem::exists(gif));
}

TEST(GIFExport, ACancelAtAnyPointEndsCancelledAndWritesNothing) {
  QTemporaryDir folder;
  const auto movie = testMovie(folder, "clip.mp4", 160, 90, 30, 2);
  // Cancelled before the start, after the first appended frame, and in the last report before the write.
  const double cancelAt[] = {-1, 0.0, 0.95};
  for (const double at : cancelAt) {
    const std::filesystem::path gif = folder.filePath(QStringLiteral("cancel %1.gif").arg(at)).toStdString();
    VideoExportTask task;
    if (at < 0) task.cancel();
    const auto written = VideoExport::writeGIF(movie, VideoEdit{}, nullptr, 15, VideoResolution::original, gif, task,
                                               [&](double fraction) {
                                                 if (fraction >= at && fraction < 1) task.cancel();
                                               });
    ASSERT_FALSE(written) << at;
    EXPECT_EQ(written.error(), VideoExportError::cancelled()) << at;
    EXPECT_FALSE(std::filesystem::exists(gif)) << at;
  }
}

// The threads of this process, as the kernel counts them, but for Qt's pool: it starts threads as its queue asks,
// so a conversion inside the encoder may add one on a loaded machine, which is not a quantiser's team.
int threadCount() {
  int count = 0;
  for (const QString& task : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    QFile name(QStringLiteral("/proc/self/task/%1/comm").arg(task));
    if (name.open(QIODevice::ReadOnly) && name.readAll().trimmed() == "Thread (pooled)") continue;
    ++count;
  }
  return count;
}

// Each encoder quantises on its own thread: libimagequant's OpenMP team on top of the encoders would only make
// them wait on each other.
TEST(GIFExport, AFrameIsQuantisedOnTheEncodersThreadAlone) {
  QImage frame(640, 360, QImage::Format_RGB32);
  for (int y = 0; y < frame.height(); ++y)
    for (int x = 0; x < frame.width(); ++x) frame.setPixel(x, y, qRgb(x % 256, y % 256, (x * y) % 256));
  // Qt's own pool converts large pictures: started here, it is not the encoder's.
  (void)frame.convertToFormat(QImage::Format_RGBX8888);
  const int before = threadCount();
  ASSERT_TRUE(VideoExport::encodeGIFFrame(frame));
  // An OpenMP team stays parked for the next parallel region, so any thread it started would still be counted.
  EXPECT_EQ(threadCount(), before);
}

// The free space asked for is what the GIF takes, to the byte, once its frames are made, and the margin every
// large write leaves free; a disk a byte short of that shows the full-disk notice, never the system's sentence
// about a hidden file, and leaves nothing behind.
TEST(GIFExport, TheSpaceAskedForIsTheGIFsOwnAndAFullDiskSaysSo) {
  QTemporaryDir folder;
  const auto movie = testMovie(folder, "clip.mp4", 160, 90, 30, 2);
  struct Asked {
    std::mutex lock;
    std::vector<std::int64_t> bytes;
    bool short_ = false;  // the frames find one byte too few, with the margin
  };
  auto asked = std::make_shared<Asked>();
  VideoExport::gifWriter() = VideoExport::writeGIF;
  DiskSpace::setCapacityProvider([asked](const std::filesystem::path&, std::int64_t needed) {
    std::lock_guard guard(asked->lock);
    asked->bytes.push_back(needed);
    const bool frames = needed != DiskSpace::safetyMargin;
    return std::optional<std::int64_t>(asked->short_ && frames ? needed - 1 : needed);
  });
  const auto quickExport = [&](const std::filesystem::path& gif) {
    std::optional<VideoExport::Result> result;
    VideoExport::startQuickExport(movie, VideoEdit{}, nullptr, 10, VideoResolution::original, gif, {},
                                  [&](VideoExport::Result r) { result = std::move(r); });
    EXPECT_TRUE(processEventsUntil([&] { return result.has_value(); }, std::chrono::seconds(60)));
    return result.value_or(std::unexpected(VideoExportError::failed(QStringLiteral("no answer"))));
  };

  const std::filesystem::path roomy = folder.filePath("roomy.gif").toStdString();
  const auto made = quickExport(roomy);
  ASSERT_TRUE(made) << made.error().errorDescription().toStdString();
  {
    std::lock_guard guard(asked->lock);
    // Before writing only the reserve, since a quarter of the movie says nothing of a GIF; then its bytes.
    EXPECT_EQ(asked->bytes,
              (std::vector<std::int64_t>{DiskSpace::safetyMargin,
                                         std::int64_t(std::filesystem::file_size(roomy)) + DiskSpace::safetyMargin}));
    asked->short_ = true;
  }
  const std::filesystem::path full = folder.filePath("full.gif").toStdString();
  const auto refused = quickExport(full);
  DiskSpace::setCapacityProvider({});
  ASSERT_FALSE(refused);
  EXPECT_TRUE(CaptureUI::isDiskFull(toPlatformError(refused.error())));
  EXPECT_FALSE(refused.error().errorDescription().contains(QStringLiteral(".partial")));
  EXPECT_FALSE(std::filesystem::exists(full));
  EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral("partial")), QStringList());
}

}  // namespace
}  // namespace pictavo
