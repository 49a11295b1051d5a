#include "capture/session/model/overlay_annotations.h"

#include <gtest/gtest.h>

namespace pictavo {
namespace {

AnnotationItem stroke(int points) {
  AnnotationItem::Options options;
  for (int i = 0; i < points; ++i) options.points.push_back(QPointF(i % 500, i / 500));
  return AnnotationItem(AnnotationTool::brush, RgbaColor{1, 0, 0, 1}, StrokeSize::medium, {}, {}, options);
}

AnnotationItem box(double x) {
  return AnnotationItem(AnnotationTool::rectangle, RgbaColor{0, 0, 1, 1}, StrokeSize::small, {x, 0}, {x + 10, 10});
}

TEST(OverlayAnnotationsTest, UndoAndRedoWholeSteps) {
  OverlayAnnotations list;
  list.pushUndo();
  list.append(box(0));
  list.pushUndo();
  list.append(box(20));
  EXPECT_TRUE(list.undo());
  ASSERT_EQ(list.count(), 1u);
  EXPECT_EQ(list.at(0).startPoint, QPointF(0, 0));
  EXPECT_TRUE(list.undo());
  EXPECT_TRUE(list.empty());
  EXPECT_FALSE(list.undo());
  EXPECT_TRUE(list.redo());
  EXPECT_TRUE(list.redo());
  ASSERT_EQ(list.count(), 2u);
  EXPECT_EQ(list.at(1).startPoint, QPointF(20, 0));
  EXPECT_FALSE(list.redo());
  list.undo();
  list.pushUndo();  // a new step forgets what could be redone
  EXPECT_FALSE(list.canRedo());
}

TEST(OverlayAnnotationsTest, StepsShareUnchangedItems) {
  OverlayAnnotations list;
  list.append(stroke(100'000));
  list.append(box(0));
  for (int i = 0; i < 200; ++i) {
    list.pushUndo();
    list.replace(1, list.at(1).offset(QPointF(1, 0)));
  }
  // Every step holds the one stroke, not a copy of its points.
  const auto* theStroke = list.snapshot()[0].get();
  for (const auto& step : list.undoStack()) EXPECT_EQ(step[0].get(), theStroke);
  EXPECT_EQ(list.snapshot()[0].use_count(), 201);
  EXPECT_EQ(list.at(1).startPoint, QPointF(200, 0));
  list.undo();
  EXPECT_EQ(list.at(1).startPoint, QPointF(199, 0));
}

}  // namespace
}  // namespace pictavo
