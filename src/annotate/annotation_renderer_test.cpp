#include "annotate/annotation_renderer.h"
#include "annotate/annotation_test_support.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

// Designated initialisers leave the other options at their defaults on purpose.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace pictavo {
namespace {

const RgbaColor red{1, 0, 0, 1};
const RgbaColor blue{0, 0, 1, 1};

// A canvas of w × h points at one pixel a point, drawn y-up like every caller does.
QImage drawn(int w, int h, const std::vector<AnnotationItem>& items, const RenderAssets& assets = {},
             QColor background = Qt::white) {
  QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
  image.fill(background);
  QPainter painter(&image);
  painter.translate(0, h);
  painter.scale(1, -1);
  AnnotationRenderer::draw(painter, items, assets, QRectF(0, 0, w, h));
  return image;
}

// Pixel at annotation point (x, y), y-up.
QRgb at(const QImage& image, int x, int y) { return image.pixel(x, image.height() - 1 - y); }

TEST(AnnotationRendering, StepBadgesLieOnTopTextKeepsItsPlace) {
  AnnotationItem step(AnnotationTool::step, blue, StrokeSize::small, {50, 50}, {50, 50}, {.stepNumber = 1});
  AnnotationItem box(AnnotationTool::rectangle, red, StrokeSize::small, {30, 30}, {70, 70},
                     {.fill = FillStyle::solid});
  const QImage image = drawn(100, 100, {step, box});
  EXPECT_EQ(at(image, 50 - 12, 50), qRgb(0, 0, 255));  // badge edge region, not the red fill
  EXPECT_EQ(at(image, 35, 35), qRgb(255, 0, 0));
}

TEST(AnnotationRendering, SpotlightsDimOnlyOutsideTheirUnion) {
  AnnotationItem a(AnnotationTool::spotlight, {}, StrokeSize::small, {10, 10}, {40, 40});
  AnnotationItem b(AnnotationTool::spotlight, {}, StrokeSize::small, {30, 30}, {60, 60});
  const QImage image = drawn(100, 100, {a, b});
  const int dimmed = qRound(255 * 0.45);
  EXPECT_EQ(at(image, 20, 20), qRgb(255, 255, 255));
  EXPECT_EQ(at(image, 50, 50), qRgb(255, 255, 255));
  EXPECT_NEAR(qRed(at(image, 90, 90)), dimmed, 1);  // dimmed once, not twice
  EXPECT_NEAR(qRed(at(image, 50, 15)), dimmed, 1);

  AnnotationItem thin(AnnotationTool::spotlight, {}, StrokeSize::small, {10, 0}, {11, 100});
  EXPECT_EQ(at(drawn(100, 100, {thin}), 90, 90), qRgb(255, 255, 255));
  // Drawn alone as one item it still dims.
  QImage single(100, 100, QImage::Format_ARGB32_Premultiplied);
  single.fill(Qt::white);
  QPainter painter(&single);
  painter.translate(0, 100);
  painter.scale(1, -1);
  AnnotationRenderer::draw(painter, a, {}, QRectF(0, 0, 100, 100));
  painter.end();
  EXPECT_NEAR(qRed(at(single, 90, 90)), dimmed, 1);
}

TEST(AnnotationRendering, HighlighterMultipliesOverWhatIsBelow) {
  AnnotationItem marker(AnnotationTool::highlighter, {1, 1, 0, 1}, StrokeSize::medium, {}, {},
                        {.points = {{10, 50}, {90, 50}}});
  const QImage onWhite = drawn(100, 100, {marker});
  const QImage onBlue = drawn(100, 100, {marker}, {}, QColor(0, 0, 255));
  // Yellow at 0.42 over white: red and green stay, blue drops to 1 - 0.42.
  EXPECT_EQ(qRed(at(onWhite, 50, 50)), 255);
  EXPECT_NEAR(qBlue(at(onWhite, 50, 50)), qRound(255 * 0.58), 2);
  // Multiply never lightens: blue stays dark in red and green.
  EXPECT_EQ(qRed(at(onBlue, 50, 50)), 0);
  // Square caps reach half the height past the last point; a snapped stroke with its own height ends flush.
  EXPECT_NE(at(onWhite, 95, 50), qRgb(255, 255, 255));
  marker.highlightHeight = 20;
  EXPECT_EQ(at(drawn(100, 100, {marker}), 95, 50), qRgb(255, 255, 255));
}

// A 400 × 300 picture drawn smoothed and y-up, as the canvas and the export draw.
QImage smoothlyDrawn(const std::function<void(QPainter&)>& draw) {
  QImage image(400, 300, QImage::Format_ARGB32_Premultiplied);
  image.fill(QColor(40, 120, 200));
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.translate(0, 300);
  painter.scale(1, -1);
  draw(painter);
  return image;
}

// Long strokes are drawn in pieces (one stroke of 100,000 points took seconds); the pieces look as the one stroke
// does, crossings of a translucent highlighter included, which the coverage mask counts once.
TEST(AnnotationRendering, LongStrokesLookAsOneStroke) {
  const std::vector<QPointF> points = testsupport::scribble(3000);
  struct Case {
    const char* name;
    AnnotationItem item;
    QPen pen;
    QPainter::CompositionMode mode;
  };
  const RgbaColor yellow{1, 1, 0, 1};
  const Case cases[] = {
      {"brush", AnnotationItem(AnnotationTool::brush, red, StrokeSize::large, {}, {}, {.points = points}),
       QPen(Qt::red, StrokeSizes::lineWidth(StrokeSize::large), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin),
       QPainter::CompositionMode_SourceOver},
      {"translucent brush", AnnotationItem(AnnotationTool::brush, red.withAlpha(0.5), StrokeSize::medium, {}, {}, {.points = points}),
       QPen(QColor::fromRgbF(1, 0, 0, 0.5), StrokeSizes::lineWidth(StrokeSize::medium), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin),
       QPainter::CompositionMode_SourceOver},
      {"highlighter", AnnotationItem(AnnotationTool::highlighter, yellow, StrokeSize::medium, {}, {}, {.points = points}),
       QPen(QColor::fromRgbF(1, 1, 0, 0.42), 0, Qt::SolidLine, Qt::SquareCap, Qt::RoundJoin),
       QPainter::CompositionMode_Multiply},
  };
  for (Case c : cases) {
    if (c.item.tool == AnnotationTool::highlighter) c.pen.setWidthF(c.item.resolvedHighlightHeight());
    const QImage pieces = smoothlyDrawn([&](QPainter& p) { AnnotationRenderer::draw(p, c.item, {}, QRectF(0, 0, 400, 300)); });
    // The one stroke Qt would draw for these points.
    const QImage once = smoothlyDrawn([&](QPainter& p) {
      p.setCompositionMode(c.mode);
      p.strokePath(AnnotationRenderer::smoothPath(points), c.pen);
    });
    const QRgb background = qRgb(40, 120, 200);
    int painted = 0, differing = 0;
    double total = 0;
    for (int y = 0; y < 300; ++y)
      for (int x = 0; x < 400; ++x) {
        const QRgb a = pieces.pixel(x, y), b = once.pixel(x, y);
        const int d = std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
        painted += b != background;
        differing += d > 8;
        total += d;
      }
    // Only edge pixels differ where two pieces cross (each adds its own smoothing there), and slightly.
    EXPECT_LT(differing, painted / 25) << c.name;
    EXPECT_LT(total / painted, 2.0) << c.name;
  }
}

TEST(AnnotationRendering, ArrowHeadsSitAtTheRightEnds) {
  AnnotationItem arrow(AnnotationTool::arrow, red, StrokeSize::large, {10, 50}, {90, 50},
                       {.arrowStyle = ArrowStyle::line});
  const QImage line = drawn(100, 100, {arrow});
  // The head is wider than the shaft: 10 points off the axis near the tip, but not near the tail.
  EXPECT_EQ(at(line, 70, 57), qRgb(255, 0, 0));
  EXPECT_EQ(at(line, 30, 57), qRgb(255, 255, 255));
  arrow.arrowStyle = ArrowStyle::double_;
  const QImage both = drawn(100, 100, {arrow});
  EXPECT_EQ(at(both, 30, 57), qRgb(255, 0, 0));
  EXPECT_EQ(at(both, 70, 57), qRgb(255, 0, 0));
  AnnotationItem tiny(AnnotationTool::arrow, red, StrokeSize::large, {50, 50}, {54, 50});
  EXPECT_EQ(at(drawn(100, 100, {tiny}), 52, 50), qRgb(255, 255, 255));
}

TEST(AnnotationRendering, HeadSizesAndCurveParameter) {
  const auto head = AnnotationRenderer::arrowHeadSize(StrokeSize::medium);
  EXPECT_NEAR(head.length, 20.8, 1e-12);
  EXPECT_NEAR(head.halfWidth, 10.4, 1e-12);
  const double t = AnnotationRenderer::curveParameter(10, {0, 0}, {50, 0}, {100, 0});
  EXPECT_NEAR(t, 0.9, 1e-6);
  EXPECT_TRUE(AnnotationRenderer::smoothPath({}).isEmpty());
}

TEST(AnnotationRendering, RedactionWithoutAssetsIsGreyNeverThePicture) {
  AnnotationItem blur(AnnotationTool::blur, {}, StrokeSize::small, {10, 10}, {90, 90});
  AnnotationItem mosaic(AnnotationTool::mosaic, {}, StrokeSize::small, {10, 10}, {90, 90},
                        {.mosaicShape = MosaicShape::rectangle});
  for (const auto& item : {blur, mosaic}) {
    const QImage image = drawn(100, 100, {item}, {}, QColor(200, 10, 10));
    EXPECT_EQ(at(image, 50, 50), qRgb(128, 128, 128));
    EXPECT_EQ(at(image, 5, 5), qRgb(200, 10, 10));
  }
}

// Mosaic and blur stand for the picture: outside a spotlight they dim with it, inside its hole they stay bright;
// an arrow over the dim stays as drawn.
TEST(AnnotationRendering, RedactionsDimWithThePictureOutsideASpotlight) {
  QImage white(100, 100, QImage::Format_RGBA8888_Premultiplied);
  white.fill(Qt::white);
  const auto bitmap = std::make_shared<RedactionBitmap>(white, QSizeF(100, 100));
  const RenderAssets assets(bitmap, bitmap);
  AnnotationItem spotlight(AnnotationTool::spotlight, {}, StrokeSize::small, {0, 0}, {40, 100});
  AnnotationItem blur(AnnotationTool::blur, {}, StrokeSize::small, {10, 10}, {90, 40});
  AnnotationItem mosaic(AnnotationTool::mosaic, {}, StrokeSize::small, {10, 60}, {90, 90},
                        {.mosaicShape = MosaicShape::rectangle});
  AnnotationItem brush(AnnotationTool::mosaic, {}, StrokeSize::large, {20, 50}, {90, 50},
                       {.points = {{20, 50}, {55, 50}, {90, 50}}});
  AnnotationItem arrow(AnnotationTool::arrow, red, StrokeSize::large, {50, 5}, {95, 5});
  const int dimmed = qRound(255 * 0.45);
  for (const auto& order : {std::vector{spotlight, blur, mosaic, brush, arrow}, std::vector{blur, mosaic, brush, arrow, spotlight}}) {
    const QImage image = drawn(100, 100, order, assets);
    for (const QPoint point : {QPoint(70, 25), QPoint(70, 75), QPoint(70, 50)})
      EXPECT_NEAR(qRed(at(image, point.x(), point.y())), dimmed, 2) << point.x() << "," << point.y();
    for (const QPoint point : {QPoint(20, 25), QPoint(20, 75), QPoint(30, 50)})
      EXPECT_EQ(at(image, point.x(), point.y()), qRgb(255, 255, 255)) << point.x() << "," << point.y();
    EXPECT_EQ(at(image, 85, 5), qRgb(255, 0, 0));
  }
}

TEST(AnnotationRendering, BlurFallsBackToOtherStrengthsThenToMosaic) {
  auto solid = [](QColor c) {
    QImage image(100, 100, QImage::Format_RGBA8888_Premultiplied);
    image.fill(c);
    return std::make_shared<RedactionBitmap>(image, QSizeF(100, 100));
  };
  AnnotationItem blur(AnnotationTool::blur, {}, StrokeSize::small, {10, 10}, {90, 90});
  blur.strength = RedactionStrength::light;
  RenderAssets assets(nullptr, solid(Qt::green));
  EXPECT_EQ(at(drawn(100, 100, {blur}, assets), 50, 50), qRgb(0, 255, 0));
  RenderAssets mosaicOnly(solid(Qt::blue), nullptr);
  EXPECT_EQ(at(drawn(100, 100, {blur}, mosaicOnly), 50, 50), qRgb(0, 0, 255));
}

TEST(AnnotationRendering, RectangleThresholds) {
  AnnotationItem flat(AnnotationTool::rectangle, red, StrokeSize::small, {50, 20}, {50.5, 80});
  EXPECT_NE(at(drawn(100, 100, {flat}), 50, 50), qRgb(255, 255, 255));
  AnnotationItem dot(AnnotationTool::rectangle, red, StrokeSize::large, {50, 50}, {51, 51});
  EXPECT_EQ(at(drawn(100, 100, {dot}), 50, 50), qRgb(255, 255, 255));
}

TEST(AnnotationText, ColourRules) {
  struct Case {
    TextStyle style;
    RgbaColor color;
    RgbaColor text;
    std::optional<RgbaColor> box;
  };
  const RgbaColor white{1, 1, 1, 1};
  const RgbaColor paleYellow{1, 1, 0.6, 1};
  const RgbaColor yellow{1, 1, 0, 1};
  const RgbaColor green{0, 0.8, 0, 1};
  const RgbaColor black{0, 0, 0, 1};
  const RgbaColor shade = AnnotationRenderer::hudShade();
  const Case cases[] = {
      {TextStyle::white, paleYellow, shade, white},
      {TextStyle::white, red, red, white},
      {TextStyle::block, yellow, shade, yellow},
      {TextStyle::block, blue, white, blue},
      {TextStyle::mono, black, white, shade.withAlpha(0.92)},
      {TextStyle::mono, green, green, shade.withAlpha(0.92)},
      {TextStyle::marker, blue, shade, blue.withAlpha(0.45)},
      {TextStyle::outline, red, red, std::nullopt},
  };
  for (const auto& c : cases) {
    AnnotationItem item(AnnotationTool::text, c.color, StrokeSize::small, {}, {}, {.textStyle = c.style});
    const auto colors = AnnotationRenderer::textColors(item);
    EXPECT_EQ(colors.text, c.text) << int(c.style);
    EXPECT_EQ(colors.box, c.box) << int(c.style);
  }
  EXPECT_EQ(AnnotationRenderer::contrastingColor(AnnotationItem(AnnotationTool::text, yellow, StrokeSize::small, {}, {})),
            shade);
}

TEST(AnnotationText, TextIsDrawnUprightInsideItsBox) {
  AnnotationItem text(AnnotationTool::text, red, StrokeSize::large, {10, 20}, {}, {.text = QStringLiteral("T")});
  text.fontSize = 60;
  const QImage image = drawn(120, 120, {text});
  const QRectF box(text.startPoint, text.textBoxSize());
  // The bar of a "T" is at the top of the glyph: ink in the upper part of the box, centred column below.
  int topInk = 0, bottomInk = 0;
  for (int x = int(box.left()); x < int(box.right()); ++x) {
    for (int y = int(box.center().y()); y < int(box.bottom()); ++y) topInk += qGreen(at(image, x, y)) < 128;
    for (int y = int(box.top()); y < int(box.center().y()); ++y) bottomInk += qGreen(at(image, x, y)) < 128;
  }
  EXPECT_GT(topInk, bottomInk);
  // Ink stays inside the box.
  for (int y = 0; y < 120; ++y)
    for (int x = 0; x < 120; ++x)
      if (qGreen(at(image, x, y)) < 128) {
        ASSERT_TRUE(box.adjusted(-1, -1, 1, 1).contains(QPointF(x, y))) << x << "," << y;
      }
}

TEST(AnnotationText, MarkerBarsPerLineAndNoneForEmptyLines) {
  const QFont font = AnnotationItem(AnnotationTool::text, red, StrokeSize::medium, {}, {}).font();
  const auto rects = AnnotationRenderer::lineRects(QStringLiteral("one\n\nthree"), font, 100'000);
  ASSERT_EQ(rects.size(), 3u);
  EXPECT_GT(rects[0].width(), 0);
  EXPECT_EQ(rects[1].width(), 0);
  EXPECT_GT(rects[2].top(), rects[0].top());
}

TEST(AnnotationText, StepBadgeDiameter) {
  AnnotationItem step(AnnotationTool::step, blue, StrokeSize::small, {60, 60}, {}, {.stepNumber = 7});
  const QImage image = drawn(120, 120, {step});
  // Small badges are 14 + 14 = 28 points across.
  EXPECT_EQ(at(image, 60 - 13, 60), qRgb(0, 0, 255));
  EXPECT_EQ(at(image, 60 - 15, 60), qRgb(255, 255, 255));
  step.stepNumber = 12345678;
  const QImage wide = drawn(120, 120, {step});
  EXPECT_EQ(at(wide, 60 - 20, 60), qRgb(0, 0, 255));
}

}  // namespace
}  // namespace pictavo
