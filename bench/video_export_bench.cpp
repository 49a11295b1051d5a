// Export speed of a 10 s screen clip at 1920 x 1080 and 3840 x 2160, in output frames per second: passed
// through, and with a typical edit (look, zoom, drawn pointer); beside it, FFmpeg's own tool re-encoding the same
// clip with libx264 at the same preset and bit rate, and doing a similar edit as a filter graph, in the same run
// (vs_filter_graph: the typical edit's frame rate over the filter graph's; vs_reencode: each export's over the plain
// re-encode's, and vs_reencode_cpu its CPU a frame over the re-encode's). The gap is the cost of decoding into
// pictures, drawing and converting, over bare transcoding. cpu_ms is the CPU time (all threads, or the child
// process) per output frame: on a shared machine it stays comparable when the frame rate does not.
// Peak memory of exporting a 60-minute recording beside a 1-minute one at one frame a second, and of the 1-minute
// one at 30, each export in a fresh process of its own.

#include "peak_memory.h"
#include "capture/engine/recording/events/recording_events.h"
#include "capture/engine/recording/recording_writer.h"
#include "capture/engine/recording/yuv420_conversion.h"
#include "media/export/gif_export.h"
#include "media/export/movie_encoder.h"
#include "media/export/recording_audio_role.h"
#include "media/export/video_export.h"
#include "media/export/video_export_settings.h"
#include "media/export/video_file_info.h"
#include "media/scene/video_scene_test_support.h"
#include "platform/memory/process_allocator.h"
#include "cpu_seconds.h"
#include "offscreen_main.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>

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

std::shared_ptr<const RecordingEvents> movingPointer(QSize size, double seconds = clipSeconds) {
  RecordingEvents::Source source;
  source.frame = {0, 0, double(size.width()), double(size.height())};
  source.videoSize = {double(size.width()), double(size.height())};
  auto events = std::make_shared<RecordingEvents>(seconds, clipRate, source, RecordingEvents::InVideo{}, std::nullopt);
  for (int i = 0; i <= int(seconds) * 60; ++i)
    events->cursor.push_back({i / 60.0, size.width() * (0.2 + 0.6 * i / (seconds * 60)), size.height() * 0.5});
  return events;
}

// The sound every export writes (the encoder's AAC channels and rate), as FFmpeg's peers are told to write it.
QStringList exportSound() {
  return {QStringLiteral("-c:a"), QStringLiteral("aac"), QStringLiteral("-b:a"),
          QString::number(MovieEncoder::audioBitRate), QStringLiteral("-ac"),
          QString::number(MovieEncoder::audioChannels)};
}

QSize sizeFor(int height) { return height == 2160 ? QSize(3840, 2160) : QSize(1920, 1080); }

// Frames a second of FFmpeg's filter-graph edit, by height: the edited export's row reports its pace against it.
std::map<int, double>& filterGraphRates() {
  static std::map<int, double> rates;
  return rates;
}

// A similar edit done by FFmpeg's own tool as a filter graph, in the same run: the picture scaled into a colour
// backdrop with the framed look's padding, then a 1.8x zoom in from 2 s to 8 s with the edit's 0.6 s ramps, encoded
// with libx264 at the export's preset and bit rate, its sound as the export writes it.
void BM_FFmpegFilterGraphEdit(benchmark::State& state) {
  const QSize size = sizeFor(int(state.range(0)));
  const QString source = clip(size);
  const auto rate =
      RecordingWriter::exportBitRate(clipRate, VideoQuality::standard, VideoCodec::h264, size.width(), size.height());
  const QString output = scratch().filePath(QStringLiteral("filter-graph.mp4"));
  const int pad = int(std::lround(0.08 * size.height()));
  const int innerHeight = (size.height() - 2 * pad) / 2 * 2;
  const int innerWidth = innerHeight * size.width() / size.height() / 2 * 2;
  const QString graph =
      QStringLiteral("color=c=0x203a43:s=%1x%2:r=%3[backdrop];[0:v]scale=%4:%5[picture];"
                     "[backdrop][picture]overlay=(W-w)/2:(H-h)/2:shortest=1,"
                     "zoompan=z='1+0.8*clip(min(it-2,8-it)/0.6,0,1)':x='(iw-iw/zoom)*0.4':y='(ih-ih/zoom)*0.5'"
                     ":d=1:s=%1x%2:fps=%3")
          .arg(size.width()).arg(size.height()).arg(clipRate).arg(innerWidth).arg(innerHeight);
  const double cpu = bench::childCpuSeconds();
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    const QStringList arguments{QStringLiteral("-i"), source, QStringLiteral("-filter_complex"), graph,
                                QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"),
                                MovieEncoderSettings{}.preset, QStringLiteral("-b:v"), QString::number(rate),
                                QStringLiteral("-g"), QString::number(2 * clipRate), QStringLiteral("-movflags"),
                                QStringLiteral("+faststart")};
    if (!runFFmpeg(arguments + exportSound() + QStringList{output}))
      state.SkipWithError("ffmpeg failed");
  }
  const double frames = clipSeconds * clipRate * double(state.iterations());
  state.counters["cpu_ms"] = (bench::childCpuSeconds() - cpu) * 1000 / frames;
  state.counters["fps"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
  filterGraphRates()[size.height()] =
      frames / std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Frames a second and CPU milliseconds a frame of FFmpeg's plain re-encode, by height: every export row reports
// its pace (vs_reencode) and its CPU a frame (vs_reencode_cpu) against it.
struct ReencodeRun {
  double fps = 0, cpuMs = 0;
};
std::map<int, ReencodeRun>& reencodeRuns() {
  static std::map<int, ReencodeRun> runs;
  return runs;
}

// FFmpeg's own transcode of the same clip at the preset and bit rate the export uses, into the export's sound
// format (the clip's tone is mono; an export always writes stereo).
void BM_FFmpegReference(benchmark::State& state) {
  const QSize size = sizeFor(int(state.range(0)));
  const QString source = clip(size);
  const auto rate =
      RecordingWriter::exportBitRate(clipRate, VideoQuality::standard, VideoCodec::h264, size.width(), size.height());
  const QString output = scratch().filePath(QStringLiteral("reference.mp4"));
  const double cpu = bench::childCpuSeconds();
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    const QStringList arguments{QStringLiteral("-i"), source, QStringLiteral("-c:v"), QStringLiteral("libx264"),
                                QStringLiteral("-preset"), MovieEncoderSettings{}.preset, QStringLiteral("-b:v"),
                                QString::number(rate), QStringLiteral("-g"), QString::number(2 * clipRate),
                                QStringLiteral("-movflags"), QStringLiteral("+faststart")};
    if (!runFFmpeg(arguments + exportSound() + QStringList{output}))
      state.SkipWithError("ffmpeg failed");
  }
  const double frames = clipSeconds * clipRate * double(state.iterations());
  state.counters["cpu_ms"] = (bench::childCpuSeconds() - cpu) * 1000 / frames;
  state.counters["fps"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
  reencodeRuns()[size.height()] = {
      frames / std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
      state.counters["cpu_ms"]};
}

void BM_Export(benchmark::State& state) {
  const QSize size = sizeFor(int(state.range(0)));
  const bool edited = state.range(1) == 1;
  const QString source = clip(size);
  const VideoEdit edit = edited ? scenetest::typicalEdit() : VideoEdit{};
  const auto events = edited ? movingPointer(size) : nullptr;
  const auto output = scratch().filePath(QStringLiteral("out.mp4")).toStdString();
  const double cpu = bench::processCpuSeconds();
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    VideoExportTask task;
    const auto written = VideoExport::writeMovie(source.toStdString(), edit, events, VideoExportSettings{}, output,
                                                 task, {});
    if (!written) state.SkipWithError("export failed");
  }
  const double frames = clipSeconds * clipRate * double(state.iterations());
  state.counters["cpu_ms"] = (bench::processCpuSeconds() - cpu) * 1000 / frames;
  state.counters["fps"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
  const double rate = frames / std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const auto graph = filterGraphRates().find(size.height());
  if (edited && graph != filterGraphRates().end()) state.counters["vs_filter_graph"] = rate / graph->second;
  if (const auto reencode = reencodeRuns().find(size.height()); reencode != reencodeRuns().end()) {
    state.counters["vs_reencode"] = rate / reencode->second.fps;
    state.counters["vs_reencode_cpu"] = state.counters["cpu_ms"] / reencode->second.cpuMs;
  }
}

// Each size's rows in turns, its two peers right before its exports: on a shared machine the pace moves from one
// minute to the next, and a ratio compares only rows run next to each other.
BENCHMARK(BM_FFmpegFilterGraphEdit)->Arg(1080)->ArgName("height")->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_FFmpegReference)->Arg(1080)->ArgName("height")->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_Export)->Args({1080, 0})->Args({1080, 1})->ArgNames({"height", "edited"})->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_FFmpegFilterGraphEdit)->Arg(2160)->ArgName("height")->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_FFmpegReference)->Arg(2160)->ArgName("height")->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_Export)->Args({2160, 0})->Args({2160, 1})->ArgNames({"height", "edited"})->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// The edited export's two conversions of a 1080p frame alone: a decoded picture's planes to the pixels it is drawn
// from (toPixels 1), and a drawn frame to the encoder's planes (0). Noise, so no step is the same as the last.
void BM_ExportConversion(benchmark::State& state) {
  constexpr int width = 1920, height = 1080, pixels = width * height;
  std::vector<std::uint8_t> planes(std::size_t(pixels) * 3 / 2), argb(std::size_t(pixels) * 4);
  std::uint32_t noise = 7;
  for (auto* bytes : {&planes, &argb})
    for (auto& b : *bytes) b = std::uint8_t(16 + (noise = noise * 1664525u + 1013904223u) % 225);
  const Yuv420Planes in{planes.data(), planes.data() + pixels, planes.data() + pixels * 5 / 4, width, width / 2,
                        width / 2, width, height};
  const Yuv420Target out{planes.data(), planes.data() + pixels, planes.data() + pixels * 5 / 4, width, width / 2,
                         width / 2};
  for (auto _ : state) {
    if (state.range(0)) yuv420ToBgra(in, YuvMatrix::bt709, false, argb.data(), width * 4);
    else argbToYuv420(argb.data(), width * 4, width, height, out);
    benchmark::DoNotOptimize(argb.data());
    benchmark::DoNotOptimize(planes.data());
  }
}
BENCHMARK(BM_ExportConversion)->Arg(0)->Arg(1)->ArgName("toPixels")->Unit(benchmark::kMicrosecond);

// A GIF of the 1080p clip at 15 frames a second, as a GIF recording is made (scaled to 1280 wide): output frames a
// second, and the CPU seconds of one export over every thread, the encoders' quantisation included.
void BM_GIFExport(benchmark::State& state) {
  constexpr int gifRate = 15;
  const QString source = clip(sizeFor(1080));
  const auto output = scratch().filePath(QStringLiteral("out.gif")).toStdString();
  const double cpu = bench::processCpuSeconds();
  for (auto _ : state) {
    VideoExportTask task;
    if (!VideoExport::writeGIF(source.toStdString(), VideoEdit{}, nullptr, gifRate, VideoResolution::original, output,
                               task, {}))
      state.SkipWithError("GIF export failed");
  }
  const double frames = clipSeconds * gifRate * double(state.iterations());
  state.counters["cpu_s"] = (bench::processCpuSeconds() - cpu) / double(state.iterations());
  state.counters["fps"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_GIFExport)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// 20 s of a 1920 x 1080 clip at 30 frames a second with the typical edit, as a 720p GIF at 30 frames a second:
// ours from the recording and its edit, beside FFmpeg's two-pass palette graph turning the same edited frames (the
// edit exported as a 720p movie) into a GIF, in the same run. Both inputs are made once and kept beside the program.
constexpr double gifSeconds = 20;
constexpr int gifRate = 30;

QString gifFixture(const QString& name) {
  const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/video_export_fixtures");
  QDir().mkpath(folder);
  return folder + QLatin1Char('/') + name;
}

QString gifSource() {
  const QString file = gifFixture(QStringLiteral("gif-source-20s.mp4"));
  if (QFileInfo::exists(file)) return file;
  const QString partial = file + QStringLiteral(".part.mp4");
  if (!runFFmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                  QStringLiteral("testsrc2=size=1920x1080:rate=%1:duration=%2").arg(clipRate).arg(gifSeconds),
                  QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"),
                  QStringLiteral("ultrafast"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), partial}) ||
      !QFile::rename(partial, file))
    return {};
  return file;
}

std::shared_ptr<const RecordingEvents> gifPointer() { return movingPointer(sizeFor(1080), gifSeconds); }

// The edited frames as a movie, at the GIF's size and rate, for FFmpeg's side.
QString gifEditedMovie() {
  const QString file = gifFixture(QStringLiteral("gif-edited-720p.mp4"));
  if (QFileInfo::exists(file)) return file;
  const QString source = gifSource();
  if (source.isEmpty()) return {};
  VideoExportSettings settings;
  settings.resolution = VideoResolution::hd720;
  settings.framesPerSecond = gifRate;
  settings.quality = VideoQuality::high;
  VideoExportTask task;
  const std::string partial = (file + QStringLiteral(".part.mp4")).toStdString();
  if (!VideoExport::writeMovie(source.toStdString(), scenetest::typicalEdit(), gifPointer(), settings, partial, task,
                               {}) ||
      !QFile::rename(QString::fromStdString(partial), file))
    return {};
  return file;
}

struct GIFPeerRun {
  double seconds = 0, bytes = 0;
};
std::optional<GIFPeerRun>& gifPeerRun() {
  static std::optional<GIFPeerRun> run;
  return run;
}

void BM_FFmpegGIFPalette720p(benchmark::State& state) {
  const QString edited = gifEditedMovie();
  if (edited.isEmpty()) return state.SkipWithError("the edited movie could not be made");
  const QString output = scratch().filePath(QStringLiteral("ffmpeg.gif"));
  const double cpu = bench::childCpuSeconds();
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    if (!runFFmpeg({QStringLiteral("-i"), edited, QStringLiteral("-vf"),
                    QStringLiteral("fps=%1,scale=1280:-1,split[a][b];[a]palettegen[p];[b][p]paletteuse").arg(gifRate),
                    output}))
      return state.SkipWithError("ffmpeg failed");
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / double(state.iterations());
  state.counters["cpu_s"] = (bench::childCpuSeconds() - cpu) / double(state.iterations());
  state.counters["MB"] = double(QFileInfo(output).size()) / 1e6;
  gifPeerRun() = GIFPeerRun{seconds, double(QFileInfo(output).size())};
}
BENCHMARK(BM_FFmpegGIFPalette720p)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void BM_GIFExportEdited720p(benchmark::State& state) {
  const QString source = gifSource();
  if (source.isEmpty()) return state.SkipWithError("the recording could not be made");
  const auto events = gifPointer();
  const auto output = scratch().filePath(QStringLiteral("edited.gif")).toStdString();
  const double cpu = bench::processCpuSeconds();
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    VideoExportTask task;
    if (!VideoExport::writeGIF(source.toStdString(), scenetest::typicalEdit(), events, gifRate, VideoResolution::hd720,
                               output, task, {}))
      return state.SkipWithError("GIF export failed");
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / double(state.iterations());
  const double bytes = double(QFileInfo(QString::fromStdString(output)).size());
  state.counters["cpu_s"] = (bench::processCpuSeconds() - cpu) / double(state.iterations());
  state.counters["MB"] = bytes / 1e6;
  state.counters["fps"] = benchmark::Counter(gifSeconds * gifRate * double(state.iterations()), benchmark::Counter::kIsRate);
  if (const auto& peer = gifPeerRun()) {
    state.counters["vs_ffmpeg"] = seconds / peer->seconds;
    state.counters["bytes_vs_ffmpeg"] = bytes / peer->bytes;
  }
}
BENCHMARK(BM_GIFExportEdited720p)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// A 1920 x 1080 recording of `minutes` whose picture changes once a second (a key frame a minute), with a mono
// voice and a stereo system sound named as the recorder names them. Made once and kept beside the program, under
// build/, since the hour takes a minute to make.
QString longRecording(int minutes) {
  const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/video_export_fixtures");
  const QString file = folder + QStringLiteral("/recording-%1min.mp4").arg(minutes);
  if (QFileInfo::exists(file)) return file;
  QDir().mkpath(folder);
  const QString partial = file + QStringLiteral(".part.mp4");
  const QString seconds = QString::number(minutes * 60);
  const QString lavfi = QStringLiteral("lavfi");
  if (!runFFmpeg({QStringLiteral("-f"), lavfi, QStringLiteral("-i"),
                  QStringLiteral("testsrc2=size=1920x1080:rate=1:duration=") + seconds, QStringLiteral("-f"), lavfi,
                  QStringLiteral("-i"), QStringLiteral("sine=frequency=220:sample_rate=48000:duration=") + seconds,
                  QStringLiteral("-f"), lavfi, QStringLiteral("-i"),
                  QStringLiteral("sine=frequency=330:sample_rate=48000:duration=") + seconds, QStringLiteral("-map"),
                  QStringLiteral("0"), QStringLiteral("-map"), QStringLiteral("1"), QStringLiteral("-map"),
                  QStringLiteral("2"), QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"),
                  QStringLiteral("ultrafast"), QStringLiteral("-g"), QStringLiteral("60"), QStringLiteral("-pix_fmt"),
                  QStringLiteral("yuv420p"), QStringLiteral("-c:a"), QStringLiteral("aac"), QStringLiteral("-ac:a:1"),
                  QStringLiteral("2"), QStringLiteral("-metadata:s:a:0"),
                  QStringLiteral("handler_name=") + trackName(RecordingAudioRole::microphone),
                  QStringLiteral("-metadata:s:a:1"),
                  QStringLiteral("handler_name=") + trackName(RecordingAudioRole::systemAudio), partial}) ||
      !QFile::rename(partial, file))
    return {};
  return file;
}

constexpr const char* peakMemoryChild = "--export-for-peak-memory";

// The child's side: one export of `source` with the sound features on (two tracks, one lifted above unity, click
// sounds) at `fps` frames a second; prints the peak.
int exportForPeakMemory(const char* source, const char* output, int fps) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  int argc = 1;
  char name[] = "video_export_bench";
  char* argv[] = {name, nullptr};
  QGuiApplication application(argc, argv);
  const auto info = VideoFileInfo::load(source);
  if (!info) return 1;
  VideoEdit edit;
  edit.microphoneVolume = 1.5;
  edit.systemVolume = 0.8;
  edit.clickSounds = true;
  RecordingEvents::Source where;
  where.frame = {0, 0, info->pixelSize.width(), info->pixelSize.height()};
  where.videoSize = {info->pixelSize.width(), info->pixelSize.height()};
  auto events = std::make_shared<RecordingEvents>(info->duration, 1, where, RecordingEvents::InVideo{}, std::nullopt);
  for (double t = 1; t < info->duration; t += 5) events->clicks.push_back({t, 100, 100});
  VideoExportSettings settings;
  settings.framesPerSecond = fps;
  VideoExportTask task;
  if (!VideoExport::writeMovie(source, edit, events, settings, output, task, {})) return 1;
  std::printf("%ld\n", bench::residentPeakKilobytes());
  return 0;
}

// Runs the export in a fresh copy of this program: its high-water mark is the export's alone. The hour is exported
// at one frame a second so that its run stays short while its sound is whole.
void BM_ExportPeakMemory(benchmark::State& state) {
  static std::map<int, double> peaks;  // at one frame a second, by minutes
  const int minutes = int(state.range(0)), fps = int(state.range(1));
  const QString source = longRecording(minutes);
  if (source.isEmpty()) return state.SkipWithError("the recording could not be made");
  const QString output = scratch().filePath(QStringLiteral("long.mp4"));
  double megabytes = 0;
  for (auto _ : state) {
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(),
                {QLatin1String(peakMemoryChild), source, output, QString::number(fps)});
    if (!child.waitForFinished(-1) || child.exitCode() != 0) return state.SkipWithError("export failed");
    megabytes = child.readAllStandardOutput().trimmed().toDouble() / 1024;
  }
  state.counters["peak_MB"] = megabytes;
  if (fps != 1) return;
  peaks[minutes] = megabytes;
  if (minutes != 1 && peaks.contains(1)) state.counters["vs_1_minute"] = megabytes / peaks[1];
}
BENCHMARK(BM_ExportPeakMemory)
    ->Args({1, 1})
    ->Args({60, 1})
    ->Args({1, 30})
    ->ArgNames({"minutes", "fps"})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  // The allocator as the application sets it, so that the exports' memory behaves as it does there.
  pictavo::memory::configureProcessAllocator();
  if (argc == 5 && std::strcmp(argv[1], peakMemoryChild) == 0)
    return exportForPeakMemory(argv[2], argv[3], std::atoi(argv[4]));
  return pictavo::bench::runOffscreen<QGuiApplication>(argc, argv);
}
