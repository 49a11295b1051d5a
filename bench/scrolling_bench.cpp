// Scrolling capture: stitching 40 frames of a 1920×1080 and a 3840×2160 area, the time per frame against the
// 0.55 s an automatic step waits, and the peak memory of a stitch that reaches the 60,000-pixel length.

#include "capture/scrolling/scroll_stitcher.h"

#include <QGuiApplication>
#include <QPainter>
#include <QRandomGenerator>

#include <sys/resource.h>

#include <benchmark/benchmark.h>

#include "offscreen_main.h"

namespace {

using namespace pictavo;

constexpr double stepSeconds = 0.55;

// What a viewport of `length` rows shows of an endless page of coloured words scrolled to `offset`: each
// line is drawn from its own seed, so no page is ever held whole.
QImage pageFrame(int width, int length, int offset) {
  QImage frame(width, length, QImage::Format_ARGB32_Premultiplied);
  frame.fill(Qt::white);
  QPainter painter(&frame);
  const auto lineTop = [](int k) { return k * 20 + (k * 7) % 6; };
  for (int k = std::max(0, offset / 20 - 1); lineTop(k) < offset + length; ++k) {
    QRandomGenerator random(quint32(k) * 2654435761u + 1);
    const int y = lineTop(k) - offset;
    for (int x = 8 + int(random.bounded(40)); x < width - 40; x += 40 + int(random.bounded(60))) {
      painter.fillRect(QRect(x, y, 20 + int(random.bounded(40)), 8 + int(random.bounded(6))),
                       QColor::fromHsv(int(random.bounded(360)), 150, 160));
    }
  }
  return frame;
}

void stitchFrames(benchmark::State& state, int width, int length, int shift, int frames) {
  for (auto _ : state) {
    ScrollStitcher stitcher(pageFrame(width, length, 0), 60'000, ScrollAxis::vertical);
    for (int i = 1; i < frames; ++i) {
      // Drawing the page is the screen's work, not the stitcher's.
      state.PauseTiming();
      const QImage frame = pageFrame(width, length, i * shift);
      state.ResumeTiming();
      const auto appended = stitcher.append(frame);
      if (!appended || !*appended) state.SkipWithError("a frame did not stitch");
    }
    benchmark::DoNotOptimize(stitcher.image().constBits());
  }
  const double stitched = double(state.iterations()) * (frames - 1);
  // Seconds per frame, and that as a share of the wait of one automatic step.
  state.counters["per_frame"] = benchmark::Counter(stitched, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["of_step"] =
      benchmark::Counter(stitched * stepSeconds, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// 40 frames half a frame apart; the 4K area moves by a quarter so that 40 frames stay under 100 megapixels.
void BM_Stitch40Frames1080p(benchmark::State& state) { stitchFrames(state, 1920, 1080, 540, 40); }
void BM_Stitch40Frames2160p(benchmark::State& state) { stitchFrames(state, 3840, 2160, 550, 40); }

// The second frame of a picked 1920×1080 window whose title bar and tool bar (90 rows) changed colour between
// the frozen first frame and the next: the match that sets such bands aside is what this frame costs.
void BM_StitchAfterBarsChanged1080p(benchmark::State& state) {
  const auto framed = [](int offset, QColor bars) {
    QImage frame = pageFrame(1920, 1080, offset);
    QPainter painter(&frame);
    painter.fillRect(QRect(0, 0, 1920, 90), bars);
    painter.fillRect(QRect(24, 30, 400, 30), Qt::white);
    return frame;
  };
  const QImage first = framed(0, QColor(59, 111, 182));
  const QImage second = framed(300, QColor(228, 228, 228));
  for (auto _ : state) {
    ScrollStitcher stitcher(first, 60'000, ScrollAxis::vertical);
    const auto appended = stitcher.append(second);
    if (!appended || !*appended) state.SkipWithError("the frame did not stitch");
    benchmark::DoNotOptimize(stitcher.image().constBits());
  }
  state.counters["of_step"] = benchmark::Counter(double(state.iterations()) * stepSeconds,
                                                 benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// 1,600 wide to 60,000 rows: 96 megapixels, just under the pixel limit. Run first, so that the peak is its own.
void BM_PeakMemoryAtTheLengthLimit(benchmark::State& state) {
  const int width = 1600, length = 1200, shift = 600;
  for (auto _ : state) {
    ScrollStitcher stitcher(pageFrame(width, length, 0), 60'000, ScrollAxis::vertical);
    for (int offset = shift; stitcher.state().frameBottoms.back() + shift <= 60'000; offset += shift) {
      if (!stitcher.append(pageFrame(width, length, offset))) break;
    }
    state.counters["length"] = stitcher.state().frameBottoms.back();
  }
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  state.counters["peak_MB"] = double(usage.ru_maxrss) / 1024;
}

BENCHMARK(BM_PeakMemoryAtTheLengthLimit)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_Stitch40Frames1080p)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StitchAfterBarsChanged1080p)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Stitch40Frames2160p)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return pictavo::bench::runOffscreen<QGuiApplication>(argc, argv); }
