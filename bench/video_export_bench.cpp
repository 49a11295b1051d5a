// Export speed of a 10 s screen clip at 1920 x 1080 and 3840 x 2160, in output frames per second: passed
// through, and with a typical edit (look, zoom, drawn pointer); beside it, FFmpeg's own tool re-encoding the same
// clip with libx264 at the same preset and bit rate, in the same run. The gap is the cost of decoding into
// pictures, drawing and converting, over bare transcoding. cpu_ms is the CPU time (all threads, or the child
// process) per output frame: on a shared machine it stays comparable when the frame rate does not.

#include "capture/engine/recording/events/recording_events.h"
#include "video/export/movie_encoder.h"
#include "video/export/video_export.h"
#include "video/export/video_export_settings.h"
#include "video/scene/video_scene_test_support.h"
#include "cpu_seconds.h"
#include "offscreen_main.h"

#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

namespace {

using namespace pictavo;

constexpr double clipSeconds = 10;
constexpr int clipRate = 30;

QTemporaryDir& scratch() {
  static QTemporaryDir dir;
  return dir;
}

bool runFFmpeg(const QStringList& arguments) {
  QProcess process;
  process.start(QStringLiteral("ffmpeg"), QStringList{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y")} + arguments);
  return process.waitForFinished(-1) && process.exitCode() == 0;
}

// A moving test picture with a tone, made once per size.
QString clip(QSize size) {
  static std::map<int, QString> made;
  if (auto found = made.find(size.height()); found != made.end()) return found->second;
  const QString file = scratch().filePath(QStringLiteral("clip-%1.mp4").arg(size.height()));
  runFFmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
             QStringLiteral("testsrc2=size=%1x%2:rate=%3:duration=%4").arg(size.width()).arg(size.height()).arg(clipRate).arg(clipSeconds),
             QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
             QStringLiteral("sine=frequency=440:sample_rate=48000:duration=%1").arg(clipSeconds),
             QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"), QStringLiteral("ultrafast"),
             QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), QStringLiteral("-c:a"), QStringLiteral("aac"), file});
  made[size.height()] = file;
  return file;
}

std::shared_ptr<const RecordingEvents> movingPointer(QSize size) {
  RecordingEvents::Source source;
  source.frame = {0, 0, double(size.width()), double(size.height())};
  source.videoSize = {double(size.width()), double(size.height())};
  auto events = std::make_shared<RecordingEvents>(clipSeconds, clipRate, source, RecordingEvents::InVideo{}, std::nullopt);
  for (int i = 0; i <= int(clipSeconds) * 60; ++i)
    events->cursor.push_back({i / 60.0, size.width() * (0.2 + 0.6 * i / (clipSeconds * 60)), size.height() * 0.5});
  return events;
}

VideoEdit typicalEdit() {
  VideoEdit edit;
  VideoZoom zoom;
  zoom.start = 2, zoom.end = 8, zoom.scale = 1.8, zoom.focus = QPointF(0.4, 0.5);
  edit.zooms = std::vector{zoom};
  edit.look = scenetest::framedLook();
  edit.cursor = VideoCursorStyle{};
  return edit;
}

QSize sizeFor(int height) { return height == 2160 ? QSize(3840, 2160) : QSize(1920, 1080); }

void BM_Export(benchmark::State& state) {
  const QSize size = sizeFor(int(state.range(0)));
  const bool edited = state.range(1) == 1;
  const QString source = clip(size);
  const VideoEdit edit = edited ? typicalEdit() : VideoEdit{};
  const auto events = edited ? movingPointer(size) : nullptr;
  const auto output = scratch().filePath(QStringLiteral("out.mp4")).toStdString();
  const double cpu = bench::processCpuSeconds();
  for (auto _ : state) {
    VideoExportTask task;
    const auto written = VideoExport::writeMovie(source.toStdString(), edit, events, VideoExportSettings{}, output,
                                                 task, {});
    if (!written) state.SkipWithError("export failed");
  }
  const double frames = clipSeconds * clipRate * double(state.iterations());
  state.counters["cpu_ms"] = (bench::processCpuSeconds() - cpu) * 1000 / frames;
  state.counters["fps"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Export)
    ->ArgsProduct({{1080, 2160}, {0, 1}})
    ->ArgNames({"height", "edited"})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

// FFmpeg's own transcode of the same clip at the preset and bit rate the export uses.
void BM_FFmpegReference(benchmark::State& state) {
  const QSize size = sizeFor(int(state.range(0)));
  const QString source = clip(size);
  const auto rate = videoBitRate(clipRate, VideoQuality::standard, VideoCodec::h264, size.width(), size.height());
  const QString output = scratch().filePath(QStringLiteral("reference.mp4"));
  const double cpu = bench::childCpuSeconds();
  for (auto _ : state) {
    if (!runFFmpeg({QStringLiteral("-i"), source, QStringLiteral("-c:v"), QStringLiteral("libx264"),
                    QStringLiteral("-preset"), MovieEncoderSettings{}.preset, QStringLiteral("-b:v"),
                    QString::number(rate), QStringLiteral("-g"), QString::number(2 * clipRate), QStringLiteral("-c:a"),
                    QStringLiteral("aac"), QStringLiteral("-b:a"), QStringLiteral("128k"), QStringLiteral("-movflags"),
                    QStringLiteral("+faststart"), output}))
      state.SkipWithError("ffmpeg failed");
  }
  const double frames = clipSeconds * clipRate * double(state.iterations());
  state.counters["cpu_ms"] = (bench::childCpuSeconds() - cpu) * 1000 / frames;
  state.counters["fps"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FFmpegReference)->Arg(1080)->Arg(2160)->ArgName("height")->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) { return pictavo::bench::runOffscreen<QGuiApplication>(argc, argv); }
