#include "voice/spoken_label_placement.h"

#include <gtest/gtest.h>

namespace pictavo {
namespace {

namespace P = SpokenLabelPlacement;

AnnotationItem shape(AnnotationTool tool, QPointF start, QPointF end, ArrowStyle style = ArrowStyle::tapered) {
  AnnotationItem::Options options;
  options.arrowStyle = style;
  options.stepNumber = 3;
  return AnnotationItem(tool, RgbaColor{}, StrokeSize::medium, start, end, options);
}

const QRectF area(0, 0, 400, 300);
const QSizeF label(60, 20);

TEST(SpokenLabelPlacement, LabelsGoBesideTheirShapes) {
  struct Row {
    const char* name;
    AnnotationItem item;
    std::vector<QRectF> obstacles;
    QPointF origin;
  };
  const std::vector<Row> rows{
      {"box: min-y side, left-aligned", shape(AnnotationTool::rectangle, {50, 100}, {150, 150}), {}, {50, 70}},
      {"box at the min-y edge: max-y side", shape(AnnotationTool::rectangle, {50, 10}, {150, 60}), {}, {50, 70}},
      {"box: pushed past two stacked text boxes", shape(AnnotationTool::rectangle, {50, 100}, {150, 150}),
       {{40, 60, 100, 20}, {40, 30, 100, 20}}, {50, 8}},
      {"long horizontal arrow: centred on the larger-y side", shape(AnnotationTool::arrow, {100, 100}, {300, 100}), {},
       {170, 110}},
      {"line: pushed past a text box on its larger-y side", shape(AnnotationTool::line, {100, 100}, {300, 100}),
       {{150, 105, 100, 30}}, {170, 70}},
  };
  for (const Row& row : rows) {
    const auto anchor = P::anchor(row.item);
    ASSERT_TRUE(anchor) << row.name;
    EXPECT_EQ(P::labelOrigin(*anchor, label, row.obstacles, area), row.origin) << row.name;
  }
}

TEST(SpokenLabelPlacement, ShortArrowsKeepTheLabelClearOfTheHead) {
  const auto anchor = P::anchor(shape(AnnotationTool::arrow, {100, 100}, {140, 100}));
  const auto& segment = std::get<P::Segment>(*anchor);
  ASSERT_TRUE(segment.head);
  EXPECT_DOUBLE_EQ(segment.head->length, 18);  // 0.45 of the length, under the medium cap of 20
  const double clearance = std::max(10.0, segment.head->halfWidth + 2);
  EXPECT_DOUBLE_EQ(P::labelOrigin(*anchor, label, {}, area).y(), 100 + clearance);
}

TEST(SpokenLabelPlacement, SidesFollowTheShape) {
  const QPointF vertical = P::labelOrigin(*P::anchor(shape(AnnotationTool::line, {100, 50}, {100, 250})), label, {}, area);
  EXPECT_GT(vertical.x(), 100);
  auto curved = shape(AnnotationTool::arrow, {100, 100}, {300, 100}, ArrowStyle::curved);
  const auto curve = P::anchor(curved);
  ASSERT_TRUE(std::holds_alternative<P::Curve>(*curve));
  const bool bulgesUp = curved.curveMidpoint().y() > 100;
  const double y = P::labelOrigin(*curve, label, {}, area).y();
  EXPECT_EQ(bulgesUp, y > 100) << "the convex side first";
  const auto nearEdge = P::anchor(shape(AnnotationTool::step, {380, 150}, {380, 150}));
  const auto& counter = std::get<P::Counter>(*nearEdge);
  EXPECT_EQ(P::labelOrigin(*nearEdge, label, {}, area), QPointF(380 - counter.radius - 8 - 60, 140));
  const auto free = P::anchor(shape(AnnotationTool::step, {100, 150}, {100, 150}));
  EXPECT_EQ(P::labelOrigin(*free, label, {}, area).x(), 100 + std::get<P::Counter>(*free).radius + 8);
}

TEST(SpokenLabelPlacement, BrushStrokesLabelAheadOfTheirEnd) {
  AnnotationItem::Options options;
  options.points = {{100, 100}, {150, 100}, {195, 100}, {200, 100}};
  AnnotationItem brush(AnnotationTool::brush, RgbaColor{}, StrokeSize::medium, {100, 100}, {200, 100}, options);
  const auto anchor = P::anchor(brush);
  EXPECT_EQ(std::get<P::StrokeEnd>(*anchor).previous, QPointF(150, 100));  // the nearest point at least 12 away
  EXPECT_EQ(P::labelOrigin(*anchor, label, {}, area), QPointF(200 + 10, 90));
  EXPECT_FALSE(P::anchor(shape(AnnotationTool::blur, {0, 0}, {10, 10})));
  EXPECT_FALSE(P::anchor(shape(AnnotationTool::text, {0, 0}, {10, 10})));
}

TEST(SpokenLabelPlacement, OversizedBoxesAlignWithMinXAndMaxY) {
  EXPECT_EQ(P::clampedOrigin(QRectF(50, 50, 500, 400), area), QPointF(0, -100));
  EXPECT_EQ(P::clampedOrigin(QRectF(-10, 290, 20, 20), area), QPointF(0, 280));
}

TEST(SpokenLabelPlacement, SegmentsMeetRectangles) {
  const QRectF r(10, 10, 10, 10);
  EXPECT_TRUE(P::segmentIntersects({0, 15}, {30, 15}, r));
  EXPECT_FALSE(P::segmentIntersects({0, 25}, {30, 25}, r));
  EXPECT_FALSE(P::segmentIntersects({0, 0}, {9, 9}, r));
  EXPECT_TRUE(P::segmentIntersects({0, 30}, {30, 0}, r));
  EXPECT_TRUE(P::segmentIntersects({15, 15}, {15, 15}, r));
  EXPECT_FALSE(P::polylineIntersects({{15, 15}}, r));
  const auto points = P::curvePoints({0, 0}, {50, 20}, {100, 0});
  ASSERT_EQ(points.size(), 17u);
  EXPECT_EQ(points[8], QPointF(50, 20));
}

TEST(SpokenLabelPlacement, CapsuleAndNotesAvoidTheShape) {
  const auto box = P::anchor(shape(AnnotationTool::rectangle, {50, 100}, {150, 150}));
  EXPECT_EQ(P::capsuleFrame(*box, std::nullopt, {}, area), QRectF(P::labelOrigin(*box, P::capsuleSize, {}, area), P::capsuleSize));
  const QRectF preview(50, 70, 60, 20);
  EXPECT_EQ(P::capsuleFrame(*box, preview, {}, area), QRectF(50, 34, 104, 30));
  // A note with no room beside the box nor a clear corner takes the farthest corner, the first on a tie.
  const auto big = P::anchor(shape(AnnotationTool::rectangle, {60, 30}, {140, 70}));
  EXPECT_EQ(P::noteFrame(*big, std::nullopt, {80, 30}, {}, QRectF(0, 0, 200, 100)), QRectF(4, 4, 80, 30));
  EXPECT_EQ(P::noteFrame(*box, std::nullopt, {80, 30}, {}, area), QRectF(50, 60, 80, 30));
}

}  // namespace
}  // namespace pictavo
