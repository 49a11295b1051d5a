// What a drag-out of the image editor costs to picture: `visibleSnapshot()` of a 1920 × 1080-point capture at
// 2 pixels a point, with the mixed annotations of the canvas benchmark, at 100 % and at 800 %. Time per picture
// and the process's resident high-water mark while it is made (peak_MB), with what that adds to the memory
// resident before (added_MB).

#include "capture/store/document_test_support.h"
#include "editor/canvas/project_canvas_view.h"

#include <QApplication>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include "annotation_fixture.h"
#include "offscreen_main.h"
#include "peak_memory.h"

#include <fstream>
#include <string>

namespace {

using namespace pictavo;

long residentKilobytes() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}

void BM_VisibleSnapshot(benchmark::State& state) {
  CaptureDocument document = testsupport::documentWith({3840, 2160}, {1920, 1080});
  document.basePNG = testsupport::pngBytes(bench::capture4k());
  document.annotations = bench::mixedAnnotations();
  ProjectCanvasView canvas(document);
  canvas.setMagnification(double(state.range(0)) / 100);
  QElapsedTimer settle;
  settle.start();
  while (canvas.preparingDisplay() && settle.elapsed() < 60'000) QApplication::processEvents(QEventLoop::AllEvents, 20);
  // Not shown: the whole canvas counts as visible, the largest area a snapshot covers.
  long peak = 0, added = 0;
  for (auto _ : state) {
    const long before = residentKilobytes();
    bench::resetResidentPeak();
    const auto snapshot = canvas.visibleSnapshot();
    if (!snapshot) return state.SkipWithError("no snapshot");
    benchmark::DoNotOptimize(snapshot->constBits());
    const long high = bench::residentPeakKilobytes();
    peak = std::max(peak, high);
    added = std::max(added, high - before);
  }
  state.counters["peak_MB"] = double(peak) / 1024;
  state.counters["added_MB"] = double(added) / 1024;
}
BENCHMARK(BM_VisibleSnapshot)->Arg(100)->Arg(800)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return pictavo::bench::runOffscreen<QApplication>(argc, argv); }
