// Opening a capture in the image editor: from open() to the first painted frame of the window, and to the
// canvas's display levels being installed, for a full-HD, a 4K and a 10000 × 6000 capture. Saving a project
// whose one brush stroke has 100,000 points: the interface thread's longest turn (goal: under 100 ms).

#include "editor/canvas/project_canvas_view.h"
#include "editor/window/editing_canvas.h"
#include "editor/window/editor_window.h"
#include "editor/window/project_editor_controller.h"

#include "offscreen_main.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <thread>

namespace {

using namespace pictavo;

CaptureDocument capture(int width, int height) {
  QImage image(width, height, QImage::Format_ARGB32);
  for (int y = 0; y < height; ++y) {
    auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < width; ++x) row[x] = qRgb((x / 7) % 256, (y / 5) % 256, (x ^ y) % 256);
  }
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG", 100);
  CaptureDocument document;
  document.createdAt = QDateTime::currentDateTimeUtc();
  document.title = QStringLiteral("Bench");
  document.basePNG = png;
  document.logicalSize = QSizeF(width, height);
  document.kind = CaptureKind::area;
  return document;
}

void closeAll() {
  for (ProjectEditorController* editor : ProjectEditorController::openEditors()) editor->window()->closeNow();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void BM_OpenToFirstFrameAndDisplayLevels(benchmark::State& state) {
  const CaptureDocument base = capture(int(state.range(0)), int(state.range(1)));
  double levelsMs = 0;
  for (auto _ : state) {
    CaptureDocument document = base;
    document.id = QUuid::createUuid();
    QElapsedTimer clock;
    clock.start();
    ProjectEditorController::open(document);
    ProjectEditorController* editor = ProjectEditorController::editor(document.id);
    QImage frame(editor->window()->size(), QImage::Format_ARGB32_Premultiplied);
    editor->window()->render(&frame);
    benchmark::DoNotOptimize(frame.constBits());
    state.SetIterationTime(clock.nsecsElapsed() / 1e9);
    auto& canvas = static_cast<EditingCanvas&>(editor->canvas()).canvas();
    while (canvas.levels().empty() || canvas.preparingDisplay()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    levelsMs += clock.nsecsElapsed() / 1e6;
    state.PauseTiming();
    closeAll();
    state.ResumeTiming();
  }
  state.counters["levels_ms"] = benchmark::Counter(levelsMs / double(state.iterations()));
}
BENCHMARK(BM_OpenToFirstFrameAndDisplayLevels)
    ->Args({1920, 1080})
    ->Args({3840, 2160})
    ->Args({10000, 6000})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// Save (as Ctrl+S) of a full-HD capture with one brush stroke of 100,000 points across it, into the history:
// the whole save, and the interface thread's longest single turn from the request until the editor is clean.
void BM_SaveOfALongBrushStroke(benchmark::State& state) {
  CaptureDocument base = capture(1920, 1080);
  std::vector<QPointF> points;
  std::uint32_t seed = 7;
  const auto next = [&seed](int range) {
    seed = seed * 1664525u + 1013904223u;
    return int((seed >> 8) % std::uint32_t(range));
  };
  for (int i = 0; i < 100'000; ++i) points.emplace_back(next(1920), next(1080));
  base.annotations.emplace_back(AnnotationTool::brush, RgbaColor::fromRgb(0xE0352B), StrokeSize::medium,
                                QPointF(0, 0), QPointF(1919, 1079), AnnotationItem::Options{.points = points});
  double longest = 0;
  for (auto _ : state) {
    CaptureDocument document = base;
    document.id = QUuid::createUuid();
    ProjectEditorController* editor = ProjectEditorController::openUnsaved(document);
    QCoreApplication::processEvents();
    QElapsedTimer whole;
    whole.start();
    QElapsedTimer turn;
    turn.start();
    editor->requestSave();
    longest = std::max(longest, double(turn.nsecsElapsed()) / 1e6);
    while (editor->isDirty()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      turn.restart();
      QCoreApplication::processEvents();
      longest = std::max(longest, double(turn.nsecsElapsed()) / 1e6);
    }
    state.SetIterationTime(double(whole.nsecsElapsed()) / 1e9);
    state.PauseTiming();
    closeAll();
    state.ResumeTiming();
  }
  state.counters["longest_turn_ms"] = longest;
}
BENCHMARK(BM_SaveOfALongBrushStroke)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) { return pictavo::bench::runOffscreenInPrivateHome<QApplication>(argc, argv); }
