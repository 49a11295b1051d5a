#include "annotate/annotation_tool_style.h"
#include "editor/canvas/canvas_test_support.h"
#include "foundation/settings/app_settings.h"

#include <QScopeGuard>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace pictavo {
namespace {

using testsupport::canvasOver;
using testsupport::Pointer;
using testsupport::rectangleAt;

TEST(CanvasGestures, ShapesCommitOnlyPastTheirThresholds) {
  struct Case {
    AnnotationTool tool;
    QPointF to;
    bool committed;
  };
  const QPointF from(100, 100);
  const Case cases[] = {
      {AnnotationTool::rectangle, {100, 100}, false},  // a click
      {AnnotationTool::ellipse, {102, 150}, false},    // 2 wide
      {AnnotationTool::blur, {102.5, 102.5}, true},
      {AnnotationTool::arrow, {105, 100}, false},      // length exactly 5
      {AnnotationTool::line, {105.1, 100}, true},
      {AnnotationTool::brush, {100, 100}, true},       // one drag event makes two points
  };
  for (const Case& c : cases) {
    auto canvas = canvasOver();
    canvas->setTool(c.tool);
    Pointer(*canvas).drag(from, c.to, {}, 1);
    EXPECT_EQ(canvas->document().annotations.size(), c.committed ? 1u : 0u) << title(c.tool).toStdString();
    EXPECT_EQ(canvas->canUndo(), c.committed);
  }
  auto brush = canvasOver();
  brush->setTool(AnnotationTool::brush);
  Pointer(*brush).click({50, 50});
  EXPECT_TRUE(brush->document().annotations.empty());
}

TEST(CanvasGestures, ShiftMakesSquaresAndFortyFiveDegreeArrows) {
  auto canvas = canvasOver();
  canvas->setTool(AnnotationTool::rectangle);
  Pointer(*canvas).drag({100, 100}, {130, 90}, Qt::ShiftModifier);
  ASSERT_EQ(canvas->document().annotations.size(), 1u);
  EXPECT_EQ(canvas->document().annotations[0].endPoint, QPointF(130, 70));
  canvas->setTool(AnnotationTool::arrow);
  Pointer(*canvas).drag({100, 100}, {110, 109}, Qt::ShiftModifier);
  const QPointF end = canvas->document().annotations[1].endPoint;
  EXPECT_NEAR(end.x() - 100, std::sqrt(181.0) / std::sqrt(2.0), 1e-9);
  EXPECT_NEAR(end.y() - 100, end.x() - 100, 1e-9);
}

TEST(CanvasGestures, DrawingStaysInsideTheContent) {
  auto canvas = canvasOver();
  canvas->setTool(AnnotationTool::rectangle);
  Pointer(*canvas).press({350, 250});
  Pointer(*canvas).move({390, 290});
  Pointer pointer(*canvas);
  // Beyond the widget's edge.
  QMouseEvent outside(QEvent::MouseMove, QPointF(canvas->width() + 50, -40), QPointF(), Qt::NoButton, Qt::LeftButton, {});
  QApplication::sendEvent(canvas.get(), &outside);
  pointer.release({390, 290});
  ASSERT_EQ(canvas->document().annotations.size(), 1u);
  EXPECT_EQ(canvas->document().annotations[0].endPoint, QPointF(400, 300));
  // A press outside the content (here, the crop) starts nothing.
  canvas->setCrop(QRectF(0, 0, 200, 200));
  canvas->setTool(AnnotationTool::step);
  Pointer(*canvas).click({250, 150});
  EXPECT_EQ(canvas->document().annotations.size(), 1u);
  Pointer(*canvas).click({150, 150});
  EXPECT_EQ(canvas->document().annotations.size(), 2u);
}

TEST(CanvasGestures, StepNumbersFollowEachStyle) {
  // The style chosen here is remembered in the settings; the tests after this one start from the table before it.
  const AnnotationToolStyles remembered = AnnotationToolStyleTable::read(AppSettings::shared());
  const auto restore = qScopeGuard([&] { AnnotationToolStyleTable::write(AppSettings::shared(), remembered); });
  auto canvas = canvasOver();
  int finished = 0;
  canvas->onShapeFinished = [&](const AnnotationItem&) { ++finished; };
  canvas->setTool(AnnotationTool::step);
  for (int i = 0; i < 3; ++i) Pointer(*canvas).click({50.0 + 60 * i, 50});
  canvas->select(canvas->document().annotations[1].id);
  canvas->deleteSelection();
  canvas->setTool(AnnotationTool::step);
  Pointer(*canvas).click({50, 200});
  EXPECT_EQ(canvas->document().annotations.back().stepNumber, 4);
  canvas->applyStyle({.step = StepStyle::capitals});
  Pointer(*canvas).click({150, 200});
  EXPECT_EQ(canvas->document().annotations.back().stepNumber, 1);
  EXPECT_EQ(canvas->document().annotations.back().stepStyle, StepStyle::capitals);
  EXPECT_EQ(finished, 5);
}

TEST(CanvasGestures, HighestStepNumberRefusesInsteadOfWrapping) {
  auto canvas = canvasOver();
  int beeps = 0;
  canvas->beep = [&] { ++beeps; };
  AnnotationItem marker = rectangleAt(QRectF(10, 10, 0, 0), AnnotationTool::step);
  marker.stepNumber = std::numeric_limits<std::int64_t>::max();
  canvas->addSpokenLabel(marker, QStringLiteral("Load"));
  canvas->setTool(AnnotationTool::step);
  Pointer(*canvas).click({200, 200});
  EXPECT_EQ(canvas->document().annotations.size(), 1u);
  EXPECT_EQ(beeps, 1);
}

TEST(CanvasGestures, StepMarkerUnderThePointWinsOverAShapeAbove) {
  auto canvas = canvasOver();
  AnnotationItem marker = rectangleAt(QRectF(100, 100, 0, 0), AnnotationTool::step);
  marker.stepNumber = 1;
  canvas->addSpokenLabel(marker, QStringLiteral("Step"));
  AnnotationItem cover = rectangleAt(QRectF(50, 50, 150, 150));
  cover.fill = FillStyle::solid;
  canvas->addSpokenLabel(cover, QStringLiteral("Cover"));
  Pointer(*canvas).click({100, 100});
  EXPECT_EQ(canvas->selectedID(), marker.id);
}

TEST(CanvasGestures, MovingLocksToOneAxisWithShift) {
  struct Case {
    QPointF by;
    QPointF moved;
  };
  const Case cases[] = {{{10, 3}, {10, 0}}, {{3, 3}, {0, 3}}};
  for (const Case& c : cases) {
    auto canvas = canvasOver();
    const AnnotationItem item = rectangleAt(QRectF(100, 100, 50, 50));
    canvas->addSpokenLabel(item, QStringLiteral("Add"));
    Pointer(*canvas).drag({110, 110}, QPointF(110, 110) + c.by, Qt::ShiftModifier);
    EXPECT_EQ(canvas->document().annotations[0].startPoint, item.startPoint + c.moved);
    EXPECT_EQ(canvas->history().undoActionName(), QStringLiteral("Move"));
  }
}

TEST(CanvasGestures, OptionDragDuplicatesAndOptionClickLeavesNoTrace) {
  auto canvas = canvasOver();
  const AnnotationItem bottom = rectangleAt(QRectF(100, 100, 50, 50));
  const AnnotationItem top = rectangleAt(QRectF(250, 100, 50, 50));
  canvas->addSpokenLabel(bottom, QStringLiteral("Add"));
  canvas->addSpokenLabel(top, QStringLiteral("Add"));
  const std::size_t steps = canvas->history().undoCount();
  Pointer(*canvas).click({120, 120}, Qt::AltModifier);
  EXPECT_EQ(canvas->document().annotations.size(), 2u);
  EXPECT_EQ(canvas->selectedID(), bottom.id);
  EXPECT_EQ(canvas->history().undoCount(), steps);
  EXPECT_EQ(canvas->cursor().shape(), Qt::ArrowCursor);

  Pointer(*canvas).drag({120, 120}, {140, 160}, Qt::AltModifier);
  ASSERT_EQ(canvas->document().annotations.size(), 3u);
  EXPECT_EQ(canvas->document().annotations[0], bottom);
  EXPECT_EQ(canvas->document().annotations[1].startPoint, bottom.startPoint + QPointF(20, 40));
  EXPECT_EQ(canvas->history().undoActionName(), QStringLiteral("Duplicate"));
  canvas->undo();
  EXPECT_EQ(canvas->document().annotations.size(), 2u);
}

TEST(CanvasGestures, HandlesReshapeAnnotations) {
  auto canvas = canvasOver();
  const AnnotationItem box = rectangleAt(QRectF(100, 100, 100, 50));
  canvas->addSpokenLabel(box, QStringLiteral("Add"));
  canvas->select(box.id);
  const std::size_t steps = canvas->history().undoCount();
  // A press on a handle without a move registers nothing.
  Pointer(*canvas).click({200, 150});
  EXPECT_EQ(canvas->history().undoCount(), steps);
  // The top-right corner dragged past the opposite corner mirrors the box.
  Pointer(*canvas).drag({200, 150}, {60, 80});
  EXPECT_EQ(canvas->document().annotations[0].rect(), QRectF(60, 80, 40, 20));
  EXPECT_EQ(canvas->history().undoActionName(), QStringLiteral("Resize"));

  AnnotationItem text(AnnotationTool::text, RgbaColor::fromRgb(0), StrokeSize::medium, {50, 200}, {50, 200},
                      AnnotationItem::Options{.text = QStringLiteral("Hello world"), .textWidth = 120});
  EXPECT_EQ(ProjectCanvasView::resizedItem(text, 1, {0, 210}).textWidth, 40);
  const AnnotationItem left = ProjectCanvasView::resizedItem(text, 0, {0, 210});
  EXPECT_EQ(left.startPoint.x(), 3);
  EXPECT_EQ(left.textWidth, 167);
  EXPECT_DOUBLE_EQ(left.startPoint.y() + left.textBoxSize().height(), 200 + text.textBoxSize().height());

  AnnotationItem layer = rectangleAt(QRectF(0, 0, 40, 20), AnnotationTool::image);
  // Corner (maxX, maxY) dragged: the opposite corner stays, proportions hold, 4 at least per axis.
  EXPECT_EQ(ProjectCanvasView::resizedItem(layer, 1, {100, 60}).rect(), QRectF(0, 0, 100, 50));
  EXPECT_EQ(ProjectCanvasView::resizedItem(layer, 1, {100, 1}).rect(), QRectF(0, 0, 8, 4));
  EXPECT_EQ(ProjectCanvasView::resizedItem(layer, 1, {1, 1}).rect(), QRectF(0, 0, 4, 2));
}

TEST(CanvasGestures, AnImageLayerMovedOutGrowsTheCanvasUntilUndone) {
  auto canvas = canvasOver({400, 300}, {400, 300});
  const QByteArray base = canvas->document().basePNG;
  ASSERT_TRUE(canvas->addImage({testsupport::pngBytes(testsupport::coordinateImage(40, 40))}, QPointF(100, 100)));
  const AnnotationItem other = rectangleAt(QRectF(300, 200, 20, 20));
  canvas->addSpokenLabel(other, QStringLiteral("Add"));
  const QUuid layer = canvas->document().annotations[0].id;
  canvas->select(layer);
  // From x = 80 to x = -50: 50 points beyond the left edge.
  Pointer(*canvas).drag({100, 100}, {-30, 100});
  EXPECT_EQ(canvas->document().logicalSize, QSizeF(450, 300));
  EXPECT_EQ(canvas->document().annotations[0].startPoint.x(), 0);
  EXPECT_EQ(canvas->document().annotations[1].startPoint.x(), 350);
  EXPECT_EQ(canvas->imagePixelSize(), QSizeF(450, 300));
  canvas->undo();
  EXPECT_EQ(canvas->document().logicalSize, QSizeF(400, 300));
  EXPECT_EQ(canvas->document().basePNG, base);
  EXPECT_EQ(canvas->document().annotations[1], other);
}

TEST(CanvasGestures, TextToolOpensExistingTextsOrStartsNewOnes) {
  auto canvas = canvasOver();
  canvas->setTool(AnnotationTool::text);
  Pointer(*canvas).click({100, 100});
  ASSERT_TRUE(canvas->isEditingText());
  EXPECT_NEAR(canvas->document().annotations[0].startPoint.x(), 100, 1e-9);
  EXPECT_FALSE(canvas->document().annotations[0].textWidth.has_value());
  // A press while editing only ends the editing; the empty text goes without a step.
  Pointer(*canvas).click({300, 100});
  EXPECT_FALSE(canvas->isEditingText());
  EXPECT_TRUE(canvas->document().annotations.empty());
  EXPECT_FALSE(canvas->canUndo());
  Pointer(*canvas).drag({50, 250}, {150, 200});
  ASSERT_TRUE(canvas->isEditingText());
  EXPECT_EQ(canvas->document().annotations[0].textWidth, 100);
}

}  // namespace
}  // namespace pictavo
