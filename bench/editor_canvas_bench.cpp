// The editor canvas over a 3840 × 2160 capture with 200 annotations (the annotation benchmark's mix), previews
// ready, painted by Qt on an offscreen window: milliseconds per frame while a rectangle is dragged across and
// while a brush stroke grows, and one full redraw, at 100 % and at a zoom that fits 1280 points.
//
// A project with one brush stroke of 10,000, 100,000 and 2,000,000 points, at the zoom that fits 1280 points:
// how long the interface thread is held by the first frame (blocked_ms; settled_ms is when the stroke is in,
// drawn off the interface thread), and by each frame while a rectangle is drawn over the stroke.

#include "capture/store/document_test_support.h"
#include "editor/canvas/project_canvas_view.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QScrollArea>
#include <QThread>
#include <QWindow>

#include <benchmark/benchmark.h>

#include "annotation_fixture.h"
#include "offscreen_main.h"

namespace {

using namespace pictavo;
using bench::capture4k;
using bench::mixedAnnotations;

const CaptureDocument& document4k() {
  static const CaptureDocument document = [] {
    CaptureDocument d = testsupport::documentWith({1, 1}, {3840, 2160});
    d.basePNG = testsupport::pngBytes(capture4k());
    d.annotations = mixedAnnotations();
    return d;
  }();
  return document;
}

// Lets the display levels and the redaction previews finish, painting as they arrive.
void settle(ProjectCanvasView& canvas) {
  QElapsedTimer timer;
  timer.start();
  while (canvas.preparingDisplay() && timer.elapsed() < 60'000) QApplication::processEvents(QEventLoop::AllEvents, 20);
  for (int i = 0; i < 40; ++i) {
    canvas.update();
    QApplication::processEvents();
    QThread::msleep(50);
  }
}

struct Setup {
  std::unique_ptr<ProjectCanvasView> canvas;
  explicit Setup(double magnification) : canvas(std::make_unique<ProjectCanvasView>(document4k())) {
    canvas->setMagnification(magnification);
    canvas->show();
    settle(*canvas);
  }
  void send(QEvent::Type type, QPointF image, Qt::MouseButton button, Qt::MouseButtons buttons) {
    const QPointF local = canvas->widgetRect(canvas->imageToView(QRectF(image, QSizeF(0, 0)))).topLeft();
    QMouseEvent event(type, local, canvas->mapToGlobal(local), button, buttons, {});
    QApplication::sendEvent(canvas.get(), &event);
  }
};

// One frame: the pointer moves and Qt paints what the canvas marked.
void frame(Setup& setup, QPointF point) {
  setup.send(QEvent::MouseMove, point, Qt::NoButton, Qt::LeftButton);
  QApplication::processEvents();
}

void BM_CanvasDragRectangle(benchmark::State& state) {
  Setup setup(state.range(0) == 100 ? 1 : 1280.0 / 3840);
  AnnotationItem moving(AnnotationTool::rectangle, {0.1, 0.4, 0.9, 1}, StrokeSize::medium, {100, 1000}, {400, 1200});
  setup.canvas->addSpokenLabel(moving, QStringLiteral("Add"));
  setup.send(QEvent::MouseButtonPress, {100, 1100}, Qt::LeftButton, Qt::LeftButton);
  double x = 100;
  double step = 12;
  for (auto _ : state) {
    x += step;
    if (x > 3400 || x < 100) step = -step;
    frame(setup, {x, 1100});
  }
  setup.send(QEvent::MouseButtonRelease, {x, 1100}, Qt::LeftButton, Qt::NoButton);
}
BENCHMARK(BM_CanvasDragRectangle)->Arg(100)->Arg(33)->Unit(benchmark::kMillisecond);

void BM_CanvasBrushStroke(benchmark::State& state) {
  Setup setup(state.range(0) == 100 ? 1 : 1280.0 / 3840);
  setup.canvas->setTool(AnnotationTool::brush);
  setup.send(QEvent::MouseButtonPress, {200, 300}, Qt::LeftButton, Qt::LeftButton);
  double t = 0;
  for (auto _ : state) {
    t += 1;
    frame(setup, {200 + std::fmod(t * 7, 3400), 300 + 200 * std::sin(t / 20)});
  }
  setup.send(QEvent::MouseButtonRelease, {200, 300}, Qt::LeftButton, Qt::NoButton);
}
BENCHMARK(BM_CanvasBrushStroke)->Arg(100)->Arg(33)->Unit(benchmark::kMillisecond);

// A scribble over the whole capture, one point every few pixels.
CaptureDocument strokeDocument(int points) {
  CaptureDocument d = testsupport::documentWith({1, 1}, {3840, 2160});
  d.basePNG = testsupport::pngBytes(capture4k());
  AnnotationItem::Options options;
  options.points.reserve(std::size_t(points));
  for (int i = 0; i < points; ++i) {
    const double t = i * (40.0 / points) + i * 0.0007;
    options.points.emplace_back(1920 + 1800 * std::sin(3 * t) * std::cos(0.7 * t), 1080 + 1000 * std::sin(2 * t + 0.4));
  }
  d.annotations.emplace_back(AnnotationTool::brush, RgbaColor{0.9, 0.2, 0.2, 1}, StrokeSize::medium, QPointF(),
                             QPointF(), options);
  return d;
}

// Shown, on screen and with its display images made: what is left of a frame is the annotations'.
std::unique_ptr<ProjectCanvasView> shownCanvas(const CaptureDocument& document) {
  auto canvas = std::make_unique<ProjectCanvasView>(document);
  canvas->setMagnification(1280.0 / 3840);
  canvas->setPaintBudget(1e18);  // nothing costly yet: the stroke is counted in once the window is up
  canvas->show();
  QElapsedTimer timer;
  timer.start();
  while ((!canvas->windowHandle() || !canvas->windowHandle()->isExposed() || canvas->preparingDisplay()) &&
         timer.elapsed() < 60'000)
    QApplication::processEvents(QEventLoop::AllEvents, 20);
  return canvas;
}

void BM_CanvasFirstFrameOfALongStroke(benchmark::State& state) {
  CaptureDocument document = strokeDocument(int(state.range(0)));
  const AnnotationItem stroke = document.annotations.back();
  document.annotations.clear();
  double blocked = 0, settled = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto canvas = shownCanvas(document);
    canvas->setPaintBudget(ProjectCanvasView::defaultPaintBudget);
    canvas->addSpokenLabel(stroke, QStringLiteral("Load"));
    state.ResumeTiming();
    QElapsedTimer timer;
    timer.start();
    canvas->repaint();
    blocked = std::max(blocked, double(timer.nsecsElapsed()) / 1e6);
    while (!canvas->isLayerSettled() && timer.elapsed() < 600'000) QApplication::processEvents(QEventLoop::AllEvents, 20);
    settled = std::max(settled, double(timer.nsecsElapsed()) / 1e6);
  }
  state.counters["blocked_ms"] = blocked;
  state.counters["settled_ms"] = settled;
}
BENCHMARK(BM_CanvasFirstFrameOfALongStroke)->Arg(10'000)->Arg(100'000)->Arg(2'000'000)->Iterations(2)
    ->Unit(benchmark::kMillisecond);

void BM_CanvasEditOverALongStroke(benchmark::State& state) {
  auto canvas = shownCanvas(strokeDocument(int(state.range(0))));
  canvas->setPaintBudget(ProjectCanvasView::defaultPaintBudget);
  canvas->repaint();
  QElapsedTimer settle;
  settle.start();
  while (!canvas->isLayerSettled() && settle.elapsed() < 600'000) QApplication::processEvents(QEventLoop::AllEvents, 20);
  canvas->setTool(AnnotationTool::rectangle);
  auto send = [&](QEvent::Type type, QPointF image, Qt::MouseButton button, Qt::MouseButtons buttons) {
    const QPointF local = canvas->widgetRect(canvas->imageToView(QRectF(image, QSizeF(0, 0)))).topLeft();
    QMouseEvent event(type, local, canvas->mapToGlobal(local), button, buttons, {});
    QApplication::sendEvent(canvas.get(), &event);
  };
  send(QEvent::MouseButtonPress, {400, 400}, Qt::LeftButton, Qt::LeftButton);
  double x = 400, worst = 0;
  for (auto _ : state) {
    x = x > 3400 ? 500 : x + 40;
    QElapsedTimer frame;
    frame.start();
    send(QEvent::MouseMove, {x, 400 + x / 3}, Qt::NoButton, Qt::LeftButton);
    canvas->repaint();
    worst = std::max(worst, double(frame.nsecsElapsed()) / 1e6);
  }
  send(QEvent::MouseButtonRelease, {x, 400 + x / 3}, Qt::LeftButton, Qt::NoButton);
  state.counters["worst_ms"] = worst;
}
BENCHMARK(BM_CanvasEditOverALongStroke)->Arg(10'000)->Arg(100'000)->Arg(2'000'000)->Unit(benchmark::kMillisecond);

void BM_CanvasFullRedraw(benchmark::State& state) {
  Setup setup(state.range(0) == 100 ? 1 : 1280.0 / 3840);
  for (auto _ : state) setup.canvas->repaint();
}
BENCHMARK(BM_CanvasFullRedraw)->Arg(100)->Arg(33)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return pictavo::bench::runOffscreen<QApplication>(argc, argv); }
