// Rendering annotations over a 4K capture: 200 mixed annotations, two of them blurs, through the document path
// (lazily drawn redaction assets, then one draw of the whole list).

#include "annotate/annotation_renderer.h"
#include "annotate/redaction_assets.h"

#include <QGuiApplication>
#include <QPainter>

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

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
