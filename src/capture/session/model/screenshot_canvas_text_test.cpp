#include "capture/session/model/screenshot_canvas_model.h"

#include "capture/session/model/canvas_test_fakes.h"
#include "capture/session/model/session_settings_fixture.h"
#include "platform/testing/event_loop.h"

namespace pictavo {
namespace {

AnnotationItem textAt(QPointF start, const QString& text, TextStyle style = TextStyle::plain) {
  AnnotationItem::Options options;
  options.text = text;
  options.textStyle = style;
  return AnnotationItem(AnnotationTool::text, RgbaColor{0, 0, 1, 1}, StrokeSize::large, start, start, options);
}

AnnotationItem rectangleItem(QPointF from, QPointF to) {
  return AnnotationItem(AnnotationTool::rectangle, RgbaColor{1, 0, 0, 1}, StrokeSize::medium, from, to);
}

// A locked selection (100, 100, 800, 600) on a 1440 × 900 screen.
class CanvasTextTest : public SessionSettingsFixture {
 protected:
  CanvasTextTest() {
    canvas_.setDelegate(&delegate_);
    canvas_.mouseDown({QPointF(100, 100)});
    canvas_.mouseDragged({QPointF(900, 700)});
    canvas_.mouseUp({QPointF(900, 700)});
  }
  void drag(QPointF from, QPointF to) {
    chrome_.tool = AnnotationTool::text;
    canvas_.mouseDown({from});
    canvas_.mouseDragged({to});
    canvas_.mouseUp({to});
  }
  void type(const QString& text) {
    chrome_.editorContents.text = text;
    canvas_.commitTextEditing();
  }
  QStringList texts() const {
    QStringList out;
    for (const auto& item : canvas_.annotations().values()) out << item.text;
    return out;
  }

  FakeCanvasChrome chrome_;
  RecordingCanvasDelegate delegate_;
  ScreenshotCanvasModel canvas_{QImage(2880, 1800, QImage::Format_RGB32), {}, CaptureMode::area, settings_,
                                QSizeF(1440, 900), chrome_.chrome()};
};

TEST_F(CanvasTextTest, TextToolDragsMakeWrapBoxesOrFallBackToAClick) {
  struct Row {
    const char* what;
    QPointF to;
    std::optional<double> wrapWidth;
    QPointF corner;  // the editor's left edge and top
  };
  const Row rows[] = {
      {"a 9-point drag is a click", {309, 250}, std::nullopt, {300, 0}},
      {"a 12-point drag makes the narrowest box", {312, 250}, 40, {300, 300}},
      {"a 200-point drag", {500, 250}, 200, {300, 300}},
      {"a leftward drag", {100, 320}, 200, {100, 320}},
      {"a drag past the selection stops at its edges", {2000, 850}, 600, {300, 700}},
  };
  for (const auto& row : rows) {
    drag({300, 300}, row.to);
    ASSERT_TRUE(chrome_.editor) << row.what;
    EXPECT_EQ(chrome_.editor->wrapWidth, row.wrapWidth) << row.what;
    EXPECT_EQ(chrome_.editor->left, row.corner.x()) << row.what;
    if (row.wrapWidth) {
      EXPECT_EQ(chrome_.editor->top, row.corner.y()) << row.what;
    }
    EXPECT_TRUE(canvas_.isEditingText()) << row.what;
    EXPECT_TRUE(std::holds_alternative<CanvasDrag::None>(canvas_.dragMode())) << row.what;
    canvas_.commitTextEditing();
  }
  EXPECT_TRUE(canvas_.annotations().empty());  // nothing typed leaves nothing behind
  EXPECT_FALSE(chrome_.canUndo);
}

TEST_F(CanvasTextTest, AClickPutsItInTheMiddleOfTheFirstLineInsideTheSelection) {
  chrome_.tool = AnnotationTool::text;
  canvas_.mouseDown({QPointF(300, 300)});
  canvas_.mouseUp({QPointF(300, 300)});
  const double plainTop = chrome_.editor->top;
  EXPECT_GT(plainTop, 300);
  EXPECT_LT(plainTop, 340);
  canvas_.commitTextEditing();

  chrome_.barStyle.textStyle = TextStyle::block;  // draws a box: 4 points higher
  canvas_.mouseDown({QPointF(300, 300)});
  canvas_.mouseUp({QPointF(300, 300)});
  EXPECT_EQ(chrome_.editor->style, TextStyle::block);
  EXPECT_GT(chrome_.editor->top, plainTop);
  canvas_.commitTextEditing();

  canvas_.mouseDown({QPointF(300, 695)});
  canvas_.mouseUp({QPointF(300, 695)});
  EXPECT_EQ(chrome_.editor->top, 700);  // the selection's top edge
}

TEST_F(CanvasTextTest, CommittedTextHangsFromTheEditorsTopEdgeTrimmed) {
  drag({300, 300}, {500, 250});
  type(QStringLiteral("  Hello\n\n"));
  ASSERT_EQ(canvas_.annotations().count(), 1u);
  const AnnotationItem& text = canvas_.annotations().at(0);
  EXPECT_EQ(text.text, QStringLiteral("Hello"));
  EXPECT_EQ(text.textWidth, 200);
  EXPECT_EQ(text.startPoint.x(), 300);
  EXPECT_DOUBLE_EQ(text.startPoint.y() + text.textBoxSize().height(), 300);
  EXPECT_EQ(canvas_.selectedAnnotationID(), text.id);
  EXPECT_FALSE(chrome_.editor);
  EXPECT_FALSE(canvas_.isEditingText());
  EXPECT_TRUE(chrome_.canUndo);
}

TEST_F(CanvasTextTest, ReEditingTakesTheTextOutAndPutsItBackInItsPlace) {
  const AnnotationItem old = textAt({400, 400}, QStringLiteral("Old"), TextStyle::white);
  canvas_.setAnnotations({rectangleItem({150, 150}, {200, 200}), old, rectangleItem({600, 600}, {650, 650})});
  chrome_.tool = AnnotationTool::text;
  canvas_.mouseDown({QPointF(405, 405)});
  canvas_.mouseUp({QPointF(405, 405)});

  EXPECT_EQ(canvas_.annotations().count(), 2u);  // out of the list while it is typed
  EXPECT_EQ(canvas_.editingTextIndex(), 1u);
  ASSERT_TRUE(chrome_.editor);
  EXPECT_EQ(chrome_.editor->text, QStringLiteral("Old"));
  EXPECT_EQ(chrome_.editor->left, 400);
  EXPECT_DOUBLE_EQ(chrome_.editor->top, 400 + old.textBoxSize().height());
  EXPECT_EQ(chrome_.selectedColor, old.color.toQColor());  // the tool bar shows its look
  EXPECT_EQ(chrome_.size, StrokeSize::large);
  EXPECT_EQ(chrome_.barStyle.textStyle, TextStyle::white);

  type(QStringLiteral("New"));
  ASSERT_EQ(canvas_.annotations().count(), 3u);
  const AnnotationItem& back = canvas_.annotations().at(1);
  EXPECT_EQ(back.id, old.id);
  EXPECT_EQ(back.text, QStringLiteral("New"));
  EXPECT_NEAR(back.startPoint.y(), old.startPoint.y(), 1e-9);  // the same box, re-typed

  canvas_.undo();
  EXPECT_EQ(texts(), (QStringList{"", "Old", ""}));
}

TEST_F(CanvasTextTest, EmptyingAReEditedTextRemovesItAsOneStep) {
  canvas_.setAnnotations({textAt({400, 400}, QStringLiteral("Gone"))});
  canvas_.beginTextEditing(0, false, std::nullopt, false, QPointF(405, 405));
  type(QStringLiteral(" \n "));
  EXPECT_TRUE(canvas_.annotations().empty());
  canvas_.undo();
  EXPECT_EQ(texts(), QStringList{"Gone"});
}

TEST_F(CanvasTextTest, DoubleClickOpensATextButMovesAnyOtherAnnotation) {
  canvas_.setAnnotations({rectangleItem({150, 150}, {250, 250}), textAt({400, 400}, QStringLiteral("Hi"))});
  canvas_.mouseDown({QPointF(150, 200), 0, 2});  // the rectangle's edge
  EXPECT_TRUE(std::holds_alternative<CanvasDrag::MovingAnnotation>(canvas_.dragMode()));
  canvas_.mouseUp({QPointF(150, 200)});
  EXPECT_TRUE(delegate_.reported().isEmpty());

  canvas_.mouseDown({QPointF(405, 405), 0, 2});
  EXPECT_EQ(canvas_.editingTextIndex(), 1u);
  EXPECT_TRUE(std::holds_alternative<CanvasDrag::None>(canvas_.dragMode()));
  EXPECT_TRUE(delegate_.reported().isEmpty());
}

TEST_F(CanvasTextTest, OpeningAnotherTextCommitsTheFirst) {
  canvas_.setAnnotations({textAt({400, 400}, QStringLiteral("Second"))});
  drag({300, 200}, {500, 150});
  chrome_.editorContents.text = QStringLiteral("First");
  canvas_.beginTextEditing(0, false, std::nullopt, false, QPointF(405, 405));
  EXPECT_EQ(texts(), QStringList{"First"});
  EXPECT_EQ(chrome_.editor->text, QStringLiteral("Second"));
}

TEST_F(CanvasTextTest, UndoRightAfterTypingCommitsThenRemovesIt) {
  drag({300, 300}, {500, 250});
  chrome_.editorContents.text = QStringLiteral("Typed");
  canvas_.undo();
  EXPECT_FALSE(canvas_.isEditingText());
  EXPECT_TRUE(canvas_.annotations().empty());
  canvas_.redo();
  EXPECT_EQ(texts(), QStringList{"Typed"});
}

TEST_F(CanvasTextTest, ToolBarStyleChangesRestyleTheOpenEditor) {
  drag({300, 300}, {500, 250});
  canvas_.toolbarDidSelectColor(QColor(Qt::green));
  canvas_.toolbarDidSelectSize(StrokeSize::small);
  canvas_.toolbarDidSelectOption(TextStyle::mono);
  type(QStringLiteral("Styled"));
  const AnnotationItem& text = canvas_.annotations().at(0);
  EXPECT_EQ(text.color.toQColor(), QColor(Qt::green));
  EXPECT_EQ(text.size, StrokeSize::small);
  EXPECT_EQ(text.textStyle, TextStyle::mono);
}

TEST_F(CanvasTextTest, ASpokenLabelArrivingWhileTypingSurvivesTheCommit) {
  canvas_.setAnnotations({rectangleItem({150, 150}, {250, 250})});
  drag({300, 300}, {500, 250});
  canvas_.insertSpokenLabel(textAt({600, 600}, QStringLiteral("Label")));
  type(QStringLiteral("Typed"));
  EXPECT_EQ(texts(), (QStringList{"", "Label", "Typed"}));
  canvas_.undo();
  EXPECT_EQ(texts(), (QStringList{"", "Label"}));
  canvas_.undo();
  EXPECT_EQ(texts(), QStringList{""});
}

TEST_F(CanvasTextTest, AHighlighterSnapIsTakenOnlyWhileTheStrokeIsUnchanged) {
  AnnotationItem::Options options;
  options.points = {{200, 200}, {300, 200}};
  const AnnotationItem stroke(AnnotationTool::highlighter, RgbaColor{1, 1, 0, 1}, StrokeSize::medium, {200, 200},
                              {300, 200}, options);
  AnnotationItem snapped = stroke;
  snapped.points = {{198, 203}, {305, 203}};
  canvas_.setAnnotations({stroke});

  canvas_.finishHighlighterSnap(snapped, stroke);
  EXPECT_EQ(canvas_.annotations().at(0).points, snapped.points);
  EXPECT_FALSE(chrome_.canUndo);  // no step of its own

  canvas_.setAnnotations({stroke.offset({10, 0})});  // moved before the snap came back
  canvas_.finishHighlighterSnap(snapped, stroke);
  EXPECT_EQ(canvas_.annotations().at(0).points, stroke.offset({10, 0}).points);
}

TEST_F(CanvasTextTest, AnEditorTheWidgetOpenedItselfIsStillCommittedFirst) {
  chrome_.widgetEditorOpen = true;
  EXPECT_TRUE(canvas_.isEditingText());
  EXPECT_FALSE(canvas_.isUntouched());
  canvas_.mouseDown({QPointF(300, 300)});
  EXPECT_EQ(chrome_.widgetEditorCommits, 1);
  EXPECT_TRUE(std::holds_alternative<CanvasDrag::None>(canvas_.dragMode()));
  EXPECT_FALSE(canvas_.isEditingText());
}

TEST_F(CanvasTextTest, SnapsInFlightAreCountedUntilTheyComeBack) {
  chrome_.barStyle.snapsToText = true;
  chrome_.tool = AnnotationTool::highlighter;
  canvas_.mouseDown({QPointF(200, 200)});
  canvas_.mouseDragged({QPointF(300, 200)});
  canvas_.mouseUp({QPointF(300, 200)});
  EXPECT_EQ(canvas_.snappingCount(), 1);
  EXPECT_TRUE(processEventsUntil([&] { return canvas_.snappingCount() == 0; }));
  EXPECT_EQ(canvas_.annotations().count(), 1u);  // a blank screen has no text to snap to
}

}  // namespace
}  // namespace pictavo
