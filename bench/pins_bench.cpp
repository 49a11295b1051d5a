// A 7680 × 4320 capture pinned at 1440 × 810: the first paint (which reduces the picture once) and one
// wheel step of zoom with its repaint, against a 16 ms frame.

#include "pins/pin_content_view.h"
#include "pins/pin_manager.h"
#include "pins/pin_window_controller.h"

#include <QApplication>
#include <QPainter>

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
  for (auto _ : state) {
    PinWindowController* pin = PinManager::shared().pin(picture(), QSizeF(7680, 4320), {}, QRectF(0, 0, 1440, 810));
    paintOnce(pin->pinView());
    state.PauseTiming();
    PinManager::shared().closeAll();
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

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
