#include "annotate/annotation_item.h"
#include "annotate/resize_handle.h"

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

// Designated initialisers leave the other options at their defaults on purpose.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace pictavo {
namespace {

AnnotationItem makeItem(AnnotationTool tool, StrokeSize size, QPointF start, QPointF end,
                        AnnotationItem::Options options = AnnotationItem::Options()) {
  return AnnotationItem(tool, {1, 0, 0, 1}, size, start, end, std::move(options));
}

TEST(AnnotationGeometry, RectIsNormalised) {
  EXPECT_EQ(makeItem(AnnotationTool::rectangle, StrokeSize::small, {10, 50}, {30, 20}).rect(), QRectF(10, 20, 20, 30));
}

TEST(AnnotationGeometry, LineBoundsGrowByOutsetAndSlop) {
  struct Case {
    AnnotationTool tool;
    ArrowStyle style;
    StrokeSize size;
    double growth;
  };
  const Case cases[] = {
      {AnnotationTool::arrow, ArrowStyle::line, StrokeSize::medium, 13.4},
      {AnnotationTool::arrow, ArrowStyle::tapered, StrokeSize::small, 9.5},
      {AnnotationTool::line, ArrowStyle::tapered, StrokeSize::small, 8},
      {AnnotationTool::arrow, ArrowStyle::double_, StrokeSize::large, 19.8},
  };
  for (const auto& c : cases) {
    auto item = makeItem(c.tool, c.size, {0, 0}, {100, 0}, {.arrowStyle = c.style});
    const QRectF b = item.bounds();
    EXPECT_NEAR(b.left(), -c.growth, 1e-9);
    EXPECT_NEAR(b.height(), 2 * c.growth, 1e-9);
  }
}

TEST(AnnotationGeometry, LineHitDistanceBoundary) {
  auto line = makeItem(AnnotationTool::line, StrokeSize::small, {0, 0}, {100, 0});
  EXPECT_TRUE(line.contains({50, 6}));
  EXPECT_FALSE(line.contains({50, 6.01}));
  EXPECT_TRUE(line.contains({-6, 0}));  // beyond the end, measured to the end point
  EXPECT_FALSE(line.contains({-6, 1}));
}

TEST(AnnotationGeometry, CurvedArrow) {
  auto arrow = makeItem(AnnotationTool::arrow, StrokeSize::medium, {0, 0}, {100, 0}, {.arrowStyle = ArrowStyle::curved});
  EXPECT_EQ(arrow.resolvedCurve(), 0.3);
  EXPECT_EQ(arrow.controlPoint(), QPointF(50, 30));
  EXPECT_EQ(arrow.curveMidpoint(), QPointF(50, 15));
  EXPECT_NEAR(arrow.curveThrough({50, 15}), 0.3, 1e-12);
  EXPECT_EQ(arrow.curveThrough({50, 500}), 2);
  const auto pts = arrow.curvePoints();
  ASSERT_EQ(pts.size(), 25u);
  EXPECT_EQ(pts.front(), QPointF(0, 0));
  EXPECT_EQ(pts.back(), QPointF(100, 0));
  EXPECT_TRUE(arrow.contains({50, 15}));
  EXPECT_FALSE(arrow.contains({50, 0}));  // the chord is not the path

  auto tiny = makeItem(AnnotationTool::arrow, StrokeSize::medium, {0, 0}, {0.5, 0.5}, {.arrowStyle = ArrowStyle::curved});
  EXPECT_EQ(tiny.curveThrough({10, 10}), 0);

  auto line = makeItem(AnnotationTool::line, StrokeSize::medium, {0, 0}, {100, 0});
  line.curve = 1.5;
  EXPECT_EQ(line.resolvedCurve(), 0);
  EXPECT_EQ(line.controlPoint(), QPointF(50, 0));
}

TEST(AnnotationGeometry, PointAndBoxBounds) {
  EXPECT_TRUE(makeItem(AnnotationTool::brush, StrokeSize::small, {}, {}).bounds().isNull());
  EXPECT_FALSE(makeItem(AnnotationTool::brush, StrokeSize::small, {}, {}).contains({0, 0}));
  EXPECT_EQ(makeItem(AnnotationTool::step, StrokeSize::small, {100, 100}, {}).bounds(), QRectF(76, 76, 48, 48));

  auto brush = makeItem(AnnotationTool::brush, StrokeSize::large, {}, {}, {.points = {{10, 10}, {20, 30}}});
  EXPECT_EQ(brush.bounds(), QRectF(2, 2, 11 + 16, 21 + 16));
  auto highlighter = makeItem(AnnotationTool::highlighter, StrokeSize::medium, {}, {}, {.points = {{0, 0}}});
  EXPECT_EQ(highlighter.bounds(), QRectF(-10, -10, 21, 21));
  highlighter.highlightHeight = 4;
  EXPECT_EQ(highlighter.bounds(), QRectF(-2, -2, 5, 5));

  auto box = makeItem(AnnotationTool::blur, StrokeSize::small, {0, 0}, {10, 10});
  EXPECT_TRUE(box.contains({-8, -8}));   // lower-left edge counts
  EXPECT_FALSE(box.contains({18, 5}));   // right edge does not
}

TEST(AnnotationGeometry, ScalingText) {
  auto text = makeItem(AnnotationTool::text, StrokeSize::medium, {10, 10}, {}, {.text = QStringLiteral("Hello world"),
                                                                             .textWidth = 60});
  text.fontSize = 20;
  const double oldTop = text.startPoint.y() + text.textBoxSize().height();
  const auto half = text.scaled(0.5, 0.5);
  EXPECT_EQ(half.textWidth, 40);
  EXPECT_EQ(half.fontSize, 20);
  EXPECT_NEAR(half.startPoint.y() + half.textBoxSize().height(), oldTop * 0.5, 1e-9);

  auto unwrapped = makeItem(AnnotationTool::text, StrokeSize::medium, {10, 10}, {}, {.text = QStringLiteral("Hi")});
  EXPECT_FALSE(unwrapped.scaled(2, 2).textWidth);

  auto marker = makeItem(AnnotationTool::highlighter, StrokeSize::medium, {}, {}, {.points = {{0, 0}, {10, 0}}});
  marker.highlightHeight = 20;
  EXPECT_EQ(marker.scaled(1, 0.01).highlightHeight, 1);
  EXPECT_EQ(marker.scaled(2, 3).points[1], QPointF(20, 0));
}

TEST(AnnotationGeometry, TextBoxKeepsWidthAndPadding) {
  auto boxed = makeItem(AnnotationTool::text, StrokeSize::medium, {}, {}, {.text = QStringLiteral("Hi"),
                                                                        .textStyle = TextStyle::white});
  const QSizeF free = boxed.textBoxSize();
  boxed.textStyle = TextStyle::plain;
  const QSizeF plain = boxed.textBoxSize();
  EXPECT_EQ(free - plain, QSizeF(12, 8));
  EXPECT_EQ(plain.width(), std::ceil(plain.width()));
  boxed.textWidth = 55.5;
  EXPECT_EQ(boxed.textBoxSize().width(), 55.5);
  // Narrow boxes wrap: more lines, taller box.
  boxed.text = QStringLiteral("one two three four five six");
  boxed.textWidth = 40;
  EXPECT_GT(boxed.textBoxSize().height(), 2 * plain.height());
}

TEST(AnnotationGeometry, Turning) {
  auto arrow = makeItem(AnnotationTool::arrow, StrokeSize::small, {10, 20}, {30, 40}, {.arrowStyle = ArrowStyle::curved});
  arrow.curve = 0.5;
  const QSizeF size(100, 50);
  EXPECT_EQ(arrow.turned(ImageTurn::horizontal, size).curve, -0.5);
  EXPECT_EQ(arrow.turned(ImageTurn::left, size).curve, 0.5);
  EXPECT_EQ(arrow.turned(ImageTurn::left, size).startPoint, QPointF(30, 10));
  EXPECT_EQ(arrow.turned(ImageTurn::right, size).startPoint, QPointF(20, 90));
  arrow.curve.reset();
  EXPECT_FALSE(arrow.turned(ImageTurn::vertical, size).curve);

  auto text = makeItem(AnnotationTool::text, StrokeSize::small, {10, 10}, {}, {.text = QStringLiteral("Up")});
  const QSizeF box = text.textBoxSize();
  const auto turned = text.turned(ImageTurn::left, size);
  const QPointF oldCentre = QRectF(text.startPoint, box).center();
  EXPECT_EQ(QRectF(turned.startPoint, turned.textBoxSize()).center(),
            ImageTurns::turnedPoint(ImageTurn::left, oldCentre, size));
}

TEST(AnnotationGeometry, TurningAPictureRenewsItsIdOnlyWhenTheTurnWorked) {
  QImage image(4, 2, QImage::Format_ARGB32);
  image.fill(Qt::blue);
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "png");
  auto item = makeItem(AnnotationTool::image, StrokeSize::small, {0, 0}, {4, 2});
  item.image = png;
  const auto turned = item.turned(ImageTurn::right, {4, 2});
  EXPECT_NE(turned.id, item.id);
  ASSERT_TRUE(turned.image);
  QImage back;
  ASSERT_TRUE(back.loadFromData(*turned.image, "png"));
  EXPECT_EQ(back.size(), QSize(2, 4));

  item.image = QByteArray("not a picture");
  const auto kept = item.turned(ImageTurn::right, {4, 2});
  EXPECT_EQ(kept.id, item.id);
  EXPECT_EQ(kept.image, item.image);
}

TEST(ResizeHandles, PointsAndSquares) {
  const QRectF r(0, 0, 100, 50);
  EXPECT_EQ(ResizeHandles::rect(ResizeHandle::bottomRight, r, 8), QRectF(96, -4, 8, 8));
  EXPECT_EQ(ResizeHandles::point(ResizeHandle::topLeft, r), QPointF(0, 50));
  EXPECT_EQ(ResizeHandles::point(ResizeHandle::middleRight, r), QPointF(100, 25));
}

}  // namespace
}  // namespace pictavo
