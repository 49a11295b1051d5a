// A 7680 × 4320 capture pinned at 1440 × 810: the first paint (the smooth copy follows from a worker) and
// one wheel step of zoom with its repaint; the pixel inspector panning that picture at fit, 100 %, 800 % and
// 3200 %, and one hover read-out; all against a 16 ms frame.

#include "foundation/settings/app_settings.h"
#include "pins/inspector/pixel_inspector_canvas.h"
#include "pins/pin_content_view.h"
#include "pins/pin_manager.h"
#include "pins/pin_window_controller.h"
#include "offscreen_main.h"

#include <QApplication>
#include <QPainter>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QThreadPool>

#include <benchmark/benchmark.h>

namespace {

using namespace pictavo;

QImage capture8k() {
  QImage image(7680, 4320, QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < image.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x) row[x] = qRgb((x / 7) % 256, (y / 5) % 256, (x ^ y) % 256);
  }
  return image;
}

const QImage& picture() {
  static const QImage image = capture8k();
  return image;
}

void paintOnce(PinContentView* view) {
  QImage target(view->size(), QImage::Format_ARGB32_Premultiplied);
  view->render(&target);
  benchmark::DoNotOptimize(target.constBits());
}

void BM_FirstPaintOfAPinned8KCapture(benchmark::State& state) {
  picture();  // made once, outside the timing
  for (auto _ : state) {
    PinWindowController* pin = PinManager::shared().pin(picture(), QSizeF(7680, 4320), {}, QRectF(0, 0, 1440, 810));
    paintOnce(pin->pinView());
    state.PauseTiming();
    PinManager::shared().closeAll();
    // The smooth copy is made on a worker; one pin's at a time, as a user pins them.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_FirstPaintOfAPinned8KCapture)->Unit(benchmark::kMillisecond);

void BM_OneWheelZoomStepAndRepaint(benchmark::State& state) {
  PinWindowController* pin = PinManager::shared().pin(picture(), QSizeF(7680, 4320), {}, QRectF(0, 0, 1440, 810));
  paintOnce(pin->pinView());
  bool growing = true;
  for (auto _ : state) {
    pin->setZoom(growing ? pin->zoomScale() * 1.06 : pin->zoomScale() / 1.06, QPointF(700, 400));
    growing = !growing;
    paintOnce(pin->pinView());
  }
  PinManager::shared().closeAll();
}
BENCHMARK(BM_OneWheelZoomStepAndRepaint)->Unit(benchmark::kMillisecond);

// The inspector's image area of its 1180 × 800 window.
struct InspectorBench {
  QTemporaryDir folder;
  UserDefaults defaults{folder.filePath(QStringLiteral("settings.json")).toStdString()};
  AppSettings settings{defaults};
  PixelInspectorCanvas canvas{picture(), settings};
  InspectorBench() {
    canvas.resize(835, 690);
    canvas.show();
    QCoreApplication::processEvents();
  }
};

// One pan step (a wheel's worth, both ways) and the repaint of the whole viewport.
void BM_InspectorPan(benchmark::State& state) {
  InspectorBench bench;
  const double zoom = state.range(0) == 0 ? 0.96 * std::min(835.0 / 7680, 690.0 / 4320) : state.range(0) / 100.0;
  bench.canvas.setMagnification(zoom);
  QImage target(bench.canvas.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
  int step = 48;
  for (auto _ : state) {
    bench.canvas.horizontalScrollBar()->setValue(bench.canvas.horizontalScrollBar()->value() + step);
    bench.canvas.verticalScrollBar()->setValue(bench.canvas.verticalScrollBar()->value() + step);
    step = -step;
    bench.canvas.viewport()->render(&target);
    benchmark::DoNotOptimize(target.constBits());
  }
  state.SetLabel(state.range(0) == 0 ? "fit" : std::to_string(state.range(0)) + " %");
}
BENCHMARK(BM_InspectorPan)->Arg(0)->Arg(100)->Arg(800)->Arg(3200)->Unit(benchmark::kMillisecond);

// The pointer moves one pixel: the read-out samples it and reports it.
void BM_InspectorHoverReadOut(benchmark::State& state) {
  InspectorBench bench;
  bench.canvas.setMagnification(8);
  int reads = 0;
  bench.canvas.onHover = [&](int, int, std::optional<PixelColor> color) { reads += color.has_value(); };
  double x = 3000;
  for (auto _ : state) {
    bench.canvas.updateHover(QPointF(x, 2000));
    x = x == 3000 ? 3001 : 3000;
  }
  benchmark::DoNotOptimize(reads);
}
BENCHMARK(BM_InspectorHoverReadOut)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) { return pictavo::bench::runOffscreen<QApplication>(argc, argv); }
