// Rendering annotations over a 4K capture: 200 mixed annotations, two of them blurs, through the document path
// (lazily drawn redaction assets, then one draw of the whole list).

#include "annotate/annotation_renderer.h"
#include "annotate/redaction_assets.h"

#include <QGuiApplication>
#include <QPainter>

#include <benchmark/benchmark.h>

#include "annotation_fixture.h"
#include "offscreen_main.h"

namespace {

using namespace pictavo;
using bench::capture4k;
using bench::mixedAnnotations;

void BM_RenderDocumentAnnotations(benchmark::State& state) {
  const QImage base = capture4k();
  const auto items = mixedAnnotations();
  const QSizeF size(3840, 2160);
  const QUuid seed = QUuid::createUuid();
  for (auto _ : state) {
    const RenderAssets assets = RedactionAssets::makeAssets(base, items, seed, size);
    QImage output = base;
    QPainter painter(&output);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(0, output.height());
    painter.scale(1, -1);
    AnnotationRenderer::draw(painter, items, assets, QRectF(QPointF(0, 0), size));
    painter.end();
    benchmark::DoNotOptimize(output.constBits());
  }
}
BENCHMARK(BM_RenderDocumentAnnotations)->Unit(benchmark::kMillisecond);

void BM_PreviewBlurWholeCapture(benchmark::State& state) {
  const QImage base = capture4k();
  const QUuid seed = QUuid::createUuid();
  for (auto _ : state) {
    auto assets = RedactionAssets::makeAssets(base, {}, {RedactionStrength::medium}, seed, QSizeF(3840, 2160));
    benchmark::DoNotOptimize(assets.blur.get());
  }
}
BENCHMARK(BM_PreviewBlurWholeCapture)->Unit(benchmark::kMillisecond);

// A strong blur over the whole of a 1280 x 800 capture: a picture small enough that the editor prepares it in
// the drawing call.
void BM_PreviewStrongBlurSmallCapture(benchmark::State& state) {
  const QImage base = capture4k().copy(0, 0, 1280, 800);
  const QUuid seed = QUuid::createUuid();
  for (auto _ : state) {
    auto assets = RedactionAssets::makeAssets(base, {}, {RedactionStrength::strong}, seed, QSizeF(1280, 800));
    benchmark::DoNotOptimize(assets.blurs.size());
  }
}
BENCHMARK(BM_PreviewStrongBlurSmallCapture)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return pictavo::bench::runOffscreen<QGuiApplication>(argc, argv); }
