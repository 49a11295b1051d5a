// The editor canvas over a 3840 × 2160 capture with 200 annotations (the annotation benchmark's mix), previews
// ready, painted by Qt on an offscreen window: milliseconds per frame while a rectangle is dragged across and
// while a brush stroke grows, and one full redraw, at 100 % and at a zoom that fits 1280 points.

#include "capture/store/document_test_support.h"
#include "editor/canvas/project_canvas_view.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QScrollArea>
#include <QThread>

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

void BM_CanvasFullRedraw(benchmark::State& state) {
  Setup setup(state.range(0) == 100 ? 1 : 1280.0 / 3840);
  for (auto _ : state) setup.canvas->repaint();
}
BENCHMARK(BM_CanvasFullRedraw)->Arg(100)->Arg(33)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return pictavo::bench::runOffscreen<QApplication>(argc, argv); }
