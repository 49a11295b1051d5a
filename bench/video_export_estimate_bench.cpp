// How near the Export pane's size estimate comes to the file the export then writes: a 12 s screen-like recording
// at 1280 x 720 and 30 frames a second (a still desktop with a playing picture in a window for two short stretches,
// a tone on the microphone), as MP4 and as GIF, unedited and with an edit (a 2x zoom, a 2x speed-up, a 1 s cut and a
// blur mask, the pointer drawn). estimate_vs_file is the estimate over the file's size (1 is exact); the estimate
// is made as the pane makes it, from the same measures.

#include "capture/engine/recording/events/recording_events.h"
#include "media/export/gif_export.h"
#include "media/export/video_export.h"
#include "media/export/video_export_settings.h"
#include "media/export/video_file_info.h"
#include "media/scene/video_scene_test_support.h"
#include "offscreen_main.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>
#include <optional>

namespace {

using namespace pictavo;

constexpr double seconds = 12;
constexpr int rate = 30;

QTemporaryDir& scratch() {
  static QTemporaryDir dir;
  return dir;
}

QString recording() {
  static const QString file = [] {
    const QString made = scratch().filePath(QStringLiteral("screen.mp4"));
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-f"),
                  QStringLiteral("lavfi"), QStringLiteral("-i"),
                  QStringLiteral("smptehdbars=size=1280x720:rate=%1:duration=%2").arg(rate).arg(seconds),
                  QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                  QStringLiteral("testsrc2=size=480x270:rate=%1:duration=%2").arg(rate).arg(seconds),
                  QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                  QStringLiteral("sine=frequency=440:sample_rate=48000:duration=%1").arg(seconds),
                  QStringLiteral("-filter_complex"),
                  QStringLiteral("[0][1]overlay=x=400:y=200:enable='between(t,1,3)+between(t,8,10)'[v]"),
                  QStringLiteral("-map"), QStringLiteral("[v]"), QStringLiteral("-map"), QStringLiteral("2"),
                  QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"),
                  QStringLiteral("ultrafast"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"),
                  QStringLiteral("-c:a"), QStringLiteral("aac"), made});
    return ffmpeg.waitForFinished(-1) && ffmpeg.exitCode() == 0 ? made : QString();
  }();
  return file;
}

std::shared_ptr<const RecordingEvents> pointer() {
  RecordingEvents::Source source;
  source.frame = {0, 0, 1280, 720};
  source.videoSize = {1280, 720};
  auto events = std::make_shared<RecordingEvents>(seconds, rate, source, RecordingEvents::InVideo{}, std::nullopt);
  for (int i = 0; i <= int(seconds) * 60; ++i) events->cursor.push_back({i / 60.0, 200 + 70.0 * i / 60, 360});
  return events;
}

VideoEdit edited() {
  VideoEdit edit = scenetest::zoomSpeedCutAndMask();
  edit.cursor = VideoCursorStyle{};
  return edit;
}

// Args: GIF (1) or MP4 (0); edited (1) or not (0).
void BM_SizeEstimate(benchmark::State& state) {
  const bool gif = state.range(0) == 1;
  const bool withEdit = state.range(1) == 1;
  const QString source = recording();
  if (source.isEmpty()) return state.SkipWithError("the recording could not be made");
  const auto info = VideoFileInfo::load(source.toStdString());
  if (!info) return state.SkipWithError("the recording could not be read");
  const VideoEdit edit = withEdit ? edited() : VideoEdit{};
  const auto events = withEdit ? pointer() : nullptr;
  VideoExportSettings settings;
  settings.format = gif ? RecordingFormat::gif : RecordingFormat::video;
  settings.framesPerSecond = gif ? 15 : rate;
  const auto output = scratch().filePath(gif ? QStringLiteral("out.gif") : QStringLiteral("out.mp4")).toStdString();
  double estimate = 0;
  for (auto _ : state) {
    if (gif) {
      const auto measured = VideoExport::sampleGIFBytesPerPixel(source.toStdString(), edit, events, settings.resolution);
      if (!measured) return state.SkipWithError("the GIF measure failed");
      estimate = double(settings.estimatedByteCount(edit, *info, *measured));
    } else {
      const auto measured = VideoExport::sampleMovieRateFactor(source.toStdString(), edit, events, settings, *info);
      if (!measured) return state.SkipWithError("the movie measure failed");
      estimate = double(settings.estimatedByteCount(edit, *info, std::nullopt, *measured));
    }
  }
  VideoExportTask task;
  const bool written =
      gif ? bool(VideoExport::writeGIF(source.toStdString(), edit, events, settings.framesPerSecond, settings.resolution,
                                       output, task, {}))
          : bool(VideoExport::writeMovie(source.toStdString(), edit, events, settings, output, task, {}));
  if (!written) return state.SkipWithError("the export failed");
  const double file = double(QFileInfo(QString::fromStdString(output)).size());
  state.counters["estimate_MB"] = estimate / 1e6;
  state.counters["file_MB"] = file / 1e6;
  state.counters["estimate_vs_file"] = estimate / file;
}
BENCHMARK(BM_SizeEstimate)
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({1, 0})
    ->Args({1, 1})
    ->ArgNames({"gif", "edited"})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

}  // namespace

// The measures write their samples in the cache folder: a private one.
int main(int argc, char** argv) { return pictavo::bench::runOffscreenInPrivateHome<QGuiApplication>(argc, argv); }
