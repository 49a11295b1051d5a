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

#include <random>

namespace {

using namespace pictavo;

QImage capture4k() {
  QImage image(3840, 2160, QImage::Format_ARGB32_Premultiplied);
  std::mt19937 random(7);
  for (int y = 0; y < image.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x) row[x] = qRgb((x / 7) % 256, (y / 5) % 256, random() % 256);
  }
  return image;
}

std::vector<AnnotationItem> mixedAnnotations() {
  std::mt19937 random(11);
  std::uniform_real_distribution<double> x(0, 3700), y(0, 2000);
  const AnnotationTool tools[] = {AnnotationTool::rectangle, AnnotationTool::ellipse, AnnotationTool::arrow,
                                  AnnotationTool::line,      AnnotationTool::brush,   AnnotationTool::highlighter,
                                  AnnotationTool::text,      AnnotationTool::step,    AnnotationTool::mosaic};
  std::vector<AnnotationItem> items;
  for (int i = 0; i < 198; ++i) {
    const AnnotationTool tool = tools[i % std::size(tools)];
    const QPointF start(x(random), y(random));
    AnnotationItem::Options options;
    options.text = QStringLiteral("Note %1").arg(i);
    options.stepNumber = i;
    for (int k = 0; k < 20; ++k) options.points.push_back(start + QPointF(k * 6, (k % 3) * 4));
    AnnotationItem item(tool, {0.9, 0.2, 0.1, 1}, StrokeSize(i % 3), start, start + QPointF(120, 80), options);
    item.mosaicShape = i % 2 ? MosaicShape::rectangle : MosaicShape::brush;
    items.push_back(std::move(item));
  }
  AnnotationItem blurA(AnnotationTool::blur, {}, StrokeSize::medium, {200, 200}, {900, 600});
  AnnotationItem blurB(AnnotationTool::blur, {}, StrokeSize::medium, {2000, 1200}, {2600, 1500});
  blurB.strength = RedactionStrength::strong;
  items.push_back(blurA);
  items.push_back(blurB);
  return items;
}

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

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
