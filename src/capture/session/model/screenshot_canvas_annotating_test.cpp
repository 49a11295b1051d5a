#include "capture/session/model/screenshot_canvas_model.h"

#include "capture/session/model/canvas_test_fakes.h"
#include "capture/session/model/session_settings_fixture.h"

namespace pictavo {
namespace {

AnnotationItem marker(std::int64_t number, StepStyle style) {
  AnnotationItem::Options options;
  options.stepNumber = number;
  options.stepStyle = style;
  return AnnotationItem(AnnotationTool::step, RgbaColor{1, 0, 0, 1}, StrokeSize::medium, {900, 700}, {}, options);
}

// A locked selection (100, 100, 800, 600) on a 1440 × 900 screen.
class CanvasAnnotatingTest : public SessionSettingsFixture {
 protected:
  CanvasAnnotatingTest() {
    canvas_.setDelegate(&delegate_);
    canvas_.setOnShapeFinished([this](const AnnotationItem&) { ++finishedShapes_; });
    canvas_.mouseDown({QPointF(100, 100)});
    canvas_.mouseDragged({QPointF(900, 700)});
    canvas_.mouseUp({QPointF(900, 700)});
  }
  void draw(AnnotationTool tool, std::vector<QPointF> path, std::uint64_t flags = 0) {
    chrome_.tool = tool;
    canvas_.mouseDown({path.front(), flags});
    for (std::size_t i = 1; i < path.size(); ++i) canvas_.mouseDragged({path[i], flags});
    canvas_.mouseUp({path.back(), flags});
  }

  FakeCanvasChrome chrome_;
  RecordingCanvasDelegate delegate_;
  ScreenshotCanvasModel canvas_{QImage(2880, 1800, QImage::Format_RGB32), {}, CaptureMode::area, settings_,
                                QSizeF(1440, 900), chrome_.chrome()};
  int finishedShapes_ = 0;
};

TEST_F(CanvasAnnotatingTest, ShapesBelowTheirThresholdsAreDropped) {
  struct Row {
    const char* what;
    AnnotationTool tool;
    std::vector<QPointF> path;
    bool kept;
  };
  const Row rows[] = {
      {"a 4-point arrow", AnnotationTool::arrow, {{200, 200}, {204, 200}}, false},
      {"a 6-point line", AnnotationTool::line, {{200, 200}, {206, 200}}, true},
      {"a 2 × 2 rectangle", AnnotationTool::rectangle, {{200, 200}, {202, 202}}, false},
      {"a 3 × 1 rectangle", AnnotationTool::rectangle, {{200, 200}, {203, 201}}, true},
      {"a one-point brush stroke", AnnotationTool::brush, {{200, 200}}, false},
      {"a two-point brush stroke", AnnotationTool::brush, {{200, 200}, {200, 200}}, true},
  };
  std::size_t expected = 0;
  for (const auto& row : rows) {
    draw(row.tool, row.path);
    if (row.kept) ++expected;
    EXPECT_EQ(canvas_.annotations().count(), expected) << row.what;
    EXPECT_FALSE(canvas_.currentAnnotation()) << row.what;
  }
  EXPECT_EQ(finishedShapes_, 3);
}

TEST_F(CanvasAnnotatingTest, ShiftSnapsLinesToFortyFiveDegreesAndBoxesToSquares) {
  draw(AnnotationTool::arrow, {{200, 200}, {300, 240}}, CanvasModifier::shift);
  const QPointF end = canvas_.annotations().at(0).endPoint;
  EXPECT_NEAR(end.x(), 307.7, 0.05);
  EXPECT_NEAR(end.y(), 200, 1e-9);
  draw(AnnotationTool::rectangle, {{400, 400}, {430, 350}}, CanvasModifier::shift);
  EXPECT_EQ(canvas_.annotations().at(1).endPoint, QPointF(450, 350));
  draw(AnnotationTool::rectangle, {{400, 400}, {2000, 450}});  // ends on the selection's edge
  EXPECT_EQ(canvas_.annotations().at(2).endPoint, QPointF(900, 450));
}

TEST_F(CanvasAnnotatingTest, StepNumbersFollowTheLargestOfTheirStyle) {
  canvas_.setAnnotations({marker(1, StepStyle::numbers), marker(2, StepStyle::numbers),
                          marker(5, StepStyle::numbers), marker(9, StepStyle::capitals)});
  chrome_.tool = AnnotationTool::step;
  canvas_.mouseDown({QPointF(300, 300)});  // placed on the press
  ASSERT_EQ(canvas_.annotations().count(), 5u);
  EXPECT_EQ(canvas_.annotations().at(4).stepNumber, 6);
  EXPECT_EQ(canvas_.annotations().at(4).startPoint, QPointF(300, 300));
  EXPECT_EQ(canvas_.selectedAnnotationID(), canvas_.annotations().at(4).id);
  EXPECT_EQ(finishedShapes_, 1);
  EXPECT_EQ(canvas_.annotations().undoStack().size(), 1u);
  canvas_.mouseUp({QPointF(300, 300)});
  EXPECT_EQ(canvas_.annotations().count(), 5u);
}

TEST_F(CanvasAnnotatingTest, MovingAnAnnotationIsOneStepAndShiftKeepsOneAxis) {
  draw(AnnotationTool::rectangle, {{200, 200}, {260, 260}});
  chrome_.tool.reset();
  const std::size_t steps = canvas_.annotations().undoStack().size();
  canvas_.mouseDown({QPointF(200, 230)});  // on the rectangle's edge
  canvas_.mouseUp({QPointF(200, 230)});
  EXPECT_EQ(canvas_.annotations().undoStack().size(), steps);  // no drag event: no step

  canvas_.mouseDown({QPointF(200, 230)});
  canvas_.mouseDragged({QPointF(230, 240), CanvasModifier::shift});
  EXPECT_EQ(canvas_.annotations().at(0).startPoint, QPointF(230, 200));
  canvas_.mouseDragged({QPointF(210, 240), CanvasModifier::shift});  // a tie keeps the vertical part
  EXPECT_EQ(canvas_.annotations().at(0).startPoint, QPointF(200, 210));
  canvas_.mouseUp({QPointF(210, 240)});
  EXPECT_EQ(canvas_.annotations().undoStack().size(), steps + 1);
  canvas_.undo();
  EXPECT_EQ(canvas_.annotations().at(0).startPoint, QPointF(200, 200));
}

// A move or a stroke repaints only what the shape covered and covers: never the whole frozen screen.
TEST_F(CanvasAnnotatingTest, DrawingAndMovingRedrawOnlyAroundTheShape) {
  const auto grown = [](const QRectF& box, double by) { return box.adjusted(-by, -by, by, by); };
  const auto rectangleBounds = [](QPointF from, QPointF to) {
    return AnnotationItem(AnnotationTool::rectangle, RgbaColor{1, 0, 0, 1}, StrokeSize::medium, from, to).bounds();
  };
  struct Row {
    const char* what;
    AnnotationTool tool;
    std::vector<QPointF> path;
    QRectF allowed;  // everything a drag step may repaint
  };
  const Row rows[] = {
      {"a rectangle", AnnotationTool::rectangle, {{200, 200}, {240, 230}, {260, 260}},
       grown(rectangleBounds({200, 200}, {260, 260}), 32)},
      {"a brush stroke, at its last three points", AnnotationTool::brush,
       {{400, 400}, {405, 400}, {410, 402}, {500, 404}, {600, 410}}, grown(QRectF(400, 400, 201, 11), 40)},
      {"a spotlight, over the selection", AnnotationTool::spotlight, {{300, 300}, {350, 340}},
       grown(QRectF(100, 100, 800, 600), 4)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    chrome_.tool = row.tool;
    canvas_.mouseDown({row.path.front()});
    chrome_.redrawnAreas.clear();
    const int whole = chrome_.redraws;
    for (std::size_t i = 1; i < row.path.size(); ++i) canvas_.mouseDragged({row.path[i]});
    EXPECT_EQ(chrome_.redraws, whole) << "a drag step repainted everything";
    ASSERT_EQ(chrome_.redrawnAreas.size(), row.path.size() - 1);
    for (const QRectF& area : chrome_.redrawnAreas) EXPECT_TRUE(row.allowed.contains(area)) << area.x() << "," << area.y();
    if (row.tool == AnnotationTool::brush) {
      EXPECT_EQ(chrome_.redrawnAreas.back(), grown(QRectF(410, 402, 191, 9), 40)) << "the last three points only";
    }
    canvas_.mouseUp({row.path.back()});
  }

  chrome_.tool.reset();
  canvas_.mouseDown({QPointF(200, 230)});  // the rectangle's edge
  canvas_.mouseDragged({QPointF(210, 240)});
  chrome_.redrawnAreas.clear();
  canvas_.mouseDragged({QPointF(230, 250)});
  ASSERT_EQ(chrome_.redrawnAreas.size(), 1u);
  EXPECT_EQ(chrome_.redrawnAreas[0], grown(rectangleBounds({210, 210}, {270, 270}).united(rectangleBounds({230, 220}, {290, 280})), 32))
      << "where it was and where it is";
  canvas_.mouseUp({QPointF(230, 250)});
}

TEST_F(CanvasAnnotatingTest, OptionDragDuplicatesAboveTheSource) {
  draw(AnnotationTool::rectangle, {{200, 200}, {260, 260}});
  chrome_.tool.reset();
  const QUuid source = canvas_.annotations().at(0).id;
  canvas_.mouseDown({QPointF(200, 230), CanvasModifier::option});
  canvas_.mouseUp({QPointF(200, 230)});
  EXPECT_EQ(canvas_.annotations().count(), 1u);  // released without moving: as before
  EXPECT_EQ(canvas_.selectedAnnotationID(), source);
  EXPECT_EQ(canvas_.annotations().undoStack().size(), 1u);

  canvas_.mouseDown({QPointF(200, 230), CanvasModifier::option});
  canvas_.mouseDragged({QPointF(300, 230)});
  canvas_.mouseUp({QPointF(300, 230)});
  ASSERT_EQ(canvas_.annotations().count(), 2u);
  EXPECT_EQ(canvas_.annotations().at(0).startPoint, QPointF(200, 200));
  EXPECT_EQ(canvas_.annotations().at(1).startPoint, QPointF(300, 200));
  canvas_.undo();
  EXPECT_EQ(canvas_.annotations().count(), 1u);
}

TEST_F(CanvasAnnotatingTest, ToolsDrawOverAnnotationsAndSelectingShowsTheirStyle) {
  draw(AnnotationTool::arrow, {{200, 200}, {400, 200}});
  chrome_.tool = AnnotationTool::rectangle;
  canvas_.mouseDown({QPointF(300, 200)});  // over the arrow: draws, does not select
  EXPECT_FALSE(canvas_.selectedAnnotationID());
  canvas_.mouseUp({QPointF(300, 200)});
  chrome_.tool.reset();
  canvas_.mouseDown({QPointF(300, 200)});
  canvas_.mouseUp({QPointF(300, 200)});
  EXPECT_EQ(canvas_.selectedAnnotationID(), canvas_.annotations().at(0).id);
  EXPECT_EQ(chrome_.shownStyleTool, AnnotationTool::arrow);
  canvas_.mouseDown({QPointF(600, 600)});  // nothing there: the selection clears, the area stays put
  EXPECT_FALSE(canvas_.selectedAnnotationID());
  EXPECT_FALSE(chrome_.shownStyleTool);
  EXPECT_TRUE(std::holds_alternative<CanvasDrag::None>(canvas_.dragMode()));
}

}  // namespace
}  // namespace pictavo
