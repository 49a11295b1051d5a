// Costly projects are drawn from the canvas's layer, off the interface thread: what settles there is what the
// canvas draws directly, and an edit draws only what it changes.
#include "annotate/annotation_test_support.h"
#include "editor/canvas/canvas_scene.h"
#include "editor/canvas/canvas_test_support.h"
#include "platform/testing/event_loop.h"

#include <gtest/gtest.h>

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <limits>

namespace pictavo {
namespace {

using testsupport::Pointer;

using testsupport::scribble;

AnnotationItem stroke(AnnotationTool tool, RgbaColor color, std::vector<QPointF> points) {
  AnnotationItem::Options options;
  options.points = std::move(points);
  return AnnotationItem(tool, color, StrokeSize::large, {}, {}, options);
}

// A project of every kind of annotation: strokes (the first as long as asked), a highlighter over them, a blur,
// texts with a shadow and a box, an arrow and a step. One document id, so every canvas of it blurs alike.
CaptureDocument mixedDocument(int strokePoints) {
  static const QUuid id = QUuid::createUuid();
  CaptureDocument document = testsupport::documentWith({400, 300}, {400, 300});
  document.id = id;
  auto& items = document.annotations;
  items.push_back(stroke(AnnotationTool::brush, RgbaColor::fromRgb(0xE0352B), scribble(strokePoints)));
  items.push_back(stroke(AnnotationTool::highlighter, RgbaColor::fromRgb(0xFFD60A), {{40, 60}, {360, 80}}));
  items.push_back(testsupport::rectangleAt(QRectF(250, 30, 110, 70), AnnotationTool::blur));
  AnnotationItem::Options text;
  text.text = QStringLiteral("Shadowed");
  text.textStyle = TextStyle::shadow;
  items.emplace_back(AnnotationTool::text, RgbaColor::fromRgb(0x1E1E1E), StrokeSize::large, QPointF(30, 200),
                     QPointF(30, 200), text);
  text.text = QStringLiteral("Boxed");
  text.textStyle = TextStyle::block;
  items.emplace_back(AnnotationTool::text, RgbaColor::fromRgb(0x2F6FDB), StrokeSize::medium, QPointF(220, 240),
                     QPointF(220, 240), text);
  items.push_back(testsupport::rectangleAt(QRectF(60, 260, 120, -90), AnnotationTool::arrow));
  AnnotationItem::Options step;
  step.stepNumber = 3;
  items.emplace_back(AnnotationTool::step, RgbaColor::fromRgb(0x34C759), StrokeSize::medium, QPointF(330, 250),
                     QPointF(0, 0), step);
  return document;
}

std::unique_ptr<ProjectCanvasView> canvasOf(const CaptureDocument& document, double magnification) {
  auto canvas = std::make_unique<ProjectCanvasView>(document);
  canvas->beep = [] {};
  canvas->setMagnification(magnification);
  return canvas;
}

struct Difference {
  int painted = 0;    // pixels of the reference that differ from `plain`
  int differing = 0;  // of all pixels, those off by more than 8 in a channel
  double mean = 0;    // the mean difference over the painted pixels
};

Difference compare(const QImage& image, const QImage& reference, const QImage& plain) {
  Difference d;
  double total = 0;
  for (int y = 0; y < reference.height(); ++y)
    for (int x = 0; x < reference.width(); ++x) {
      const QRgb a = image.pixel(x, y), b = reference.pixel(x, y);
      const int off = std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
      d.painted += b != plain.pixel(x, y);
      d.differing += off > 8;
      total += off;
    }
  d.mean = d.painted ? total / d.painted : 0;
  return d;
}

// The canvas's picture once nothing costly is left to draw.
QImage settled(ProjectCanvasView& canvas) {
  canvas.grab();
  EXPECT_TRUE(processEventsUntil([&] { return canvas.isLayerSettled(); }));
  return canvas.grab().toImage();
}

// The same project drawn directly and from the layer, at actual size and zoomed out: the layer's first picture
// shows the capture at once without the annotations, which follow from the worker and then look as drawn
// directly (long strokes kept to what a screen pixel shows).
TEST(CanvasLayer, WhatSettlesIsWhatTheCanvasDrawsDirectly) {
  struct Case {
    int strokePoints;
    double magnification;
    double differing;  // of the painted pixels, at most
    double mean;
  };
  // Strokes of up to 512 points are drawn as they are: nothing may differ. Longer ones keep what a tenth of a
  // screen pixel shows: the smoothed edges of the stroke move by a little of that, so edge pixels differ slightly.
  const Case cases[] = {{500, 1, 0, 0.05}, {500, 0.5, 0, 0.05}, {3000, 1, 0.06, 1.5}, {3000, 0.5, 0.12, 3}};
  for (const Case& c : cases) {
    const CaptureDocument document = mixedDocument(c.strokePoints);
    const QImage reference = canvasOf(document, c.magnification)->grab().toImage();
    CaptureDocument bare = document;
    bare.annotations.clear();
    const QImage capture = canvasOf(bare, c.magnification)->grab().toImage();

    auto layered = canvasOf(document, c.magnification);
    layered->setPaintBudget(0);
    const QImage first = layered->grab().toImage();
    EXPECT_EQ(compare(first, capture, capture).differing, 0) << "nothing waited for the annotations";
    EXPECT_FALSE(layered->isLayerSettled());
    const Difference d = compare(settled(*layered), reference, capture);
    EXPECT_GT(d.painted, 1000);
    EXPECT_LE(d.differing, c.differing * d.painted) << c.strokePoints << " points at " << c.magnification;
    EXPECT_LT(d.mean, c.mean) << c.strokePoints << " points at " << c.magnification;
  }
}

// While a rectangle is moved over a costly project, only it is drawn as it goes: the settled picture is drawn
// again once, when the rectangle leaves it, not at each step; once let go the canvas looks as drawn directly.
TEST(CanvasLayer, AMoveDrawsTheMovedAnnotationOverTheHeldPicture) {
  CaptureDocument document = mixedDocument(500);
  AnnotationItem box = testsupport::rectangleAt(QRectF(120, 120, 60, 40));
  box.color = RgbaColor::fromRgb(0x0000FF);
  document.annotations.push_back(box);
  auto canvas = canvasOf(document, 1);
  canvas->setPaintBudget(0);
  settled(*canvas);
  const int jobs = canvas->layerJobsBegun();

  Pointer pointer(*canvas);
  pointer.press({120, 140});
  for (int step = 1; step <= 6; ++step) {
    pointer.move({120 + 20.0 * step, 140 - 10.0 * step});
    const QImage moving = canvas->grab().toImage();
    // The box's left edge, halfway up, is where the pointer took it, whatever the worker is doing.
    const QPoint edge = pointer.widgetPoint({120 + 20.0 * step, 140 - 10.0 * step}).toPoint();
    int blue = 0;
    for (int dx = -2; dx <= 2; ++dx) blue = std::max(blue, moving.pixelColor(edge + QPoint(dx, 0)).blue());
    EXPECT_GT(blue, 200) << "step " << step;
  }
  ASSERT_TRUE(processEventsUntil([&] { return canvas->isLayerSettled(); }));
  EXPECT_LE(canvas->layerJobsBegun(), jobs + 1) << "the held picture is drawn again once, not at each step";
  pointer.release({240, 80});

  CaptureDocument moved = document;
  moved.annotations = canvas->document().annotations;
  CaptureDocument bare = document;
  bare.annotations.clear();
  canvas->select(std::nullopt);  // its handles are not part of the picture
  const Difference d =
      compare(settled(*canvas), canvasOf(moved, 1)->grab().toImage(), canvasOf(bare, 1)->grab().toImage());
  EXPECT_EQ(d.differing, 0);
}

// Long strokes keep only what the tolerance can show: straight runs fall to their ends, curves keep every bend
// further than the tolerance, and short strokes are left as they are.
TEST(CanvasPainting, StrokesAreSimplifiedWithinTheirTolerance) {
  struct Case {
    const char* name;
    std::vector<QPointF> points;
    double tolerance;
    std::size_t atMost;
  };
  std::vector<QPointF> line, circle;
  for (int i = 0; i < 5000; ++i) line.emplace_back(i * 0.1, 20 + i * 0.05);
  for (int i = 0; i < 5000; ++i) circle.emplace_back(100 + 80 * std::cos(i * 0.00125), 100 + 80 * std::sin(i * 0.00125));
  const Case cases[] = {
      {"line", line, 0.25, 5000 / 60},
      {"circle", circle, 0.25, 1500},
      {"circle seen closer", circle, 0.01, 5000},
      {"short", scribble(500), 5, 500},
  };
  for (const Case& c : cases) {
    const AnnotationItem item = stroke(AnnotationTool::brush, RgbaColor::fromRgb(0), c.points);
    const std::vector<QPointF> kept = CanvasPainting::simplified(item, c.tolerance).points;
    EXPECT_LE(kept.size(), c.atMost) << c.name;
    EXPECT_EQ(kept.front(), c.points.front()) << c.name;
    EXPECT_EQ(kept.back(), c.points.back()) << c.name;
    // Every point lies within the tolerance of the kept polyline.
    double worst = 0;
    for (const QPointF& p : c.points) {
      double nearest = std::numeric_limits<double>::max();
      for (std::size_t i = 0; i + 1 < kept.size(); ++i) {
        const QPointF a = kept[i], d = kept[i + 1] - a;
        const double length2 = QPointF::dotProduct(d, d);
        const double t = length2 > 0 ? std::clamp(QPointF::dotProduct(p - a, d) / length2, 0.0, 1.0) : 0.0;
        nearest = std::min(nearest, QLineF(p, a + t * d).length());
      }
      worst = std::max(worst, nearest);
    }
    EXPECT_LE(worst, c.tolerance + 1e-9) << c.name;
  }
  EXPECT_EQ(CanvasPainting::simplified(stroke(AnnotationTool::brush, RgbaColor::fromRgb(0), scribble(500)), 5).points,
            scribble(500));
}

}  // namespace
}  // namespace pictavo
