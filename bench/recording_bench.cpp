// Sustained encoding of a changing screen through the movie writer: how many seconds of recording one second
// of CPU writes (real_time_factor above 1 keeps up), at the sizes and rates a recording may use.

#include "capture/engine/recording/recording_writer.h"

#include <QColor>
#include <QImage>

#include <benchmark/benchmark.h>

#include <filesystem>

#include <time.h>

namespace {

double benchCpuSeconds() {
  timespec ts{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

void BM_RecordingWriterSustained(benchmark::State& state) {
  const QSize size(int(state.range(0)), int(state.range(1)));
  const int fps = int(state.range(2));
  const int seconds = 4;
  std::vector<QImage> screens;
  for (int i = 0; i < 8; ++i) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor::fromHsv(i * 45, 180, 200));
    for (int y = i * 16; y < size.height(); y += 64) {
      for (int x = 0; x < size.width(); ++x) image.setPixel(x, y, qRgb(x % 256, y % 256, 40 * i));
    }
    screens.push_back(image);
  }
  pictavo::RecordingOptions options;
  options.framesPerSecond = fps;
  options.showsCursor = options.showsClicks = options.showsKeystrokes = false;
  options.recordsSystemAudio = false;
  const auto url = std::filesystem::temp_directory_path() / "pictavo-recording-bench.mp4";
  int frames = 0;
  double cpu = 0;
  for (auto _ : state) {
    auto writer = pictavo::RecordingWriter::create(url, options, false, false, false, false, size);
    if (!writer) {
      state.SkipWithError("writer");
      return;
    }
    const double before = benchCpuSeconds();
    for (int i = 0; i < seconds * fps; ++i) {
      (*writer)->appendVideo(screens[i % screens.size()], pictavo::MediaTime::seconds(double(i) / fps));
    }
    (*writer)->finish(pictavo::MediaTime::seconds(seconds), [&](auto result) {
      if (result) frames += result->frameCount;
    });
    cpu += benchCpuSeconds() - before;
  }
  std::filesystem::remove(url);
  const double expected = double(seconds) * fps * double(state.iterations());
  state.counters["frames_written"] = frames;
  state.counters["frames_expected"] = expected;
  state.counters["cpu_s_per_recorded_s"] = cpu / (seconds * double(state.iterations()));
}

}  // namespace

BENCHMARK(BM_RecordingWriterSustained)
    ->Args({1920, 1080, 30})
    ->Args({1920, 1080, 60})
    ->Args({3840, 2160, 30})
    ->Args({3840, 2160, 60})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

BENCHMARK_MAIN();
