#pragma once

// A 4K capture and 200 mixed annotations (two of them blurs): shared by the annotation and editor canvas
// benchmarks, so both measure the same document.

#include "annotate/annotation_item.h"

#include <QImage>

#include <random>
#include <vector>

namespace pictavo::bench {

inline QImage capture4k() {
  QImage image(3840, 2160, QImage::Format_ARGB32_Premultiplied);
  std::mt19937 random(7);
  for (int y = 0; y < image.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x) row[x] = qRgb((x / 7) % 256, (y / 5) % 256, random() % 256);
  }
  return image;
}

inline std::vector<AnnotationItem> mixedAnnotations() {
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

}  // namespace pictavo::bench
