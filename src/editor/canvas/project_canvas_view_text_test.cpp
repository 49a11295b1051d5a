#include "editor/canvas/annotation_text_view.h"
#include "editor/canvas/canvas_test_support.h"
#include "editor/canvas/editor_selection_overlay.h"

#include <gtest/gtest.h>

namespace pictavo {
namespace {

using testsupport::canvasOver;
using testsupport::Pointer;
using testsupport::pressKey;

void type(ProjectCanvasView& canvas, const QString& text) {
  for (QChar c : text) pressKey(*canvas.textEditor(), c == u'\n' ? Qt::Key_Return : 0, {}, QString(c));
}

std::unique_ptr<ProjectCanvasView> typingCanvas() {
  auto canvas = canvasOver();
  canvas->setTool(AnnotationTool::text);
  Pointer(*canvas).click({100, 150});
  return canvas;
}

TEST(CanvasText, TypedTextIsOneStepAndEscapeKeepsIt) {
  auto canvas = typingCanvas();
  ASSERT_TRUE(canvas->isEditingText());
  type(*canvas, QStringLiteral("ab"));
  EXPECT_EQ(canvas->document().annotations[0].text, QStringLiteral("ab"));
  EXPECT_FALSE(canvas->history().canUndo());
  pressKey(*canvas->textEditor(), Qt::Key_Escape);
  EXPECT_FALSE(canvas->isEditingText());
  ASSERT_EQ(canvas->document().annotations.size(), 1u);
  EXPECT_EQ(canvas->history().undoActionName(), QStringLiteral("Text"));
  EXPECT_EQ(canvas->history().undoCount(), 1u);
  canvas->undo();
  EXPECT_TRUE(canvas->document().annotations.empty());
}

TEST(CanvasText, UndoWhileTypingUndoesTypingThenClosesTheEditor) {
  auto canvas = typingCanvas();
  EXPECT_TRUE(canvas->canUndo());  // even with an empty history
  type(*canvas, QStringLiteral("word"));
  while (canvas->textEditor()->typingUndo()->isUndoAvailable()) canvas->undo();
  EXPECT_TRUE(canvas->isEditingText());
  EXPECT_EQ(canvas->document().annotations[0].text, QString());
  canvas->undo();
  EXPECT_FALSE(canvas->isEditingText());
  EXPECT_TRUE(canvas->document().annotations.empty());
  EXPECT_FALSE(canvas->canUndo());
}

TEST(CanvasText, BlankTextsVanishAndEmptiedTextsAreRemovedInAStep) {
  auto canvas = typingCanvas();
  type(*canvas, QStringLiteral("  "));
  canvas->finishTextEditing();
  EXPECT_TRUE(canvas->document().annotations.empty());
  EXPECT_FALSE(canvas->canUndo());

  AnnotationItem text(AnnotationTool::text, RgbaColor::fromRgb(0), StrokeSize::medium, {50, 50}, {50, 50},
                      AnnotationItem::Options{.text = QStringLiteral("Old")});
  canvas->addSpokenLabel(text, QStringLiteral("Add"));
  const std::size_t steps = canvas->history().undoCount();
  canvas->beginEditing(text);
  canvas->finishTextEditing();
  EXPECT_EQ(canvas->history().undoCount(), steps);  // unchanged: no step
  canvas->beginEditing(text);
  canvas->textEditor()->selectAll();
  pressKey(*canvas->textEditor(), Qt::Key_Backspace);
  canvas->finishTextEditing();
  EXPECT_TRUE(canvas->document().annotations.empty());
  EXPECT_EQ(canvas->history().undoActionName(), QStringLiteral("Text"));
  canvas->undo();
  ASSERT_EQ(canvas->document().annotations.size(), 1u);
  EXPECT_EQ(canvas->document().annotations[0].text, QStringLiteral("Old"));
}

TEST(CanvasText, BoxTextGrowsDownwardsFromAFixedTop) {
  auto canvas = canvasOver();
  canvas->setTool(AnnotationTool::text);
  Pointer(*canvas).drag({50, 250}, {150, 240});
  ASSERT_TRUE(canvas->isEditingText());
  const auto top = [&] {
    const AnnotationItem& item = canvas->document().annotations[0];
    return item.startPoint.y() + item.textBoxSize().height();
  };
  type(*canvas, QStringLiteral("one two three four five six seven"));
  const double wrapped = canvas->textEditor()->height();
  EXPECT_NEAR(top(), 250, 0.5);
  type(*canvas, QStringLiteral("\n"));
  EXPECT_GT(canvas->textEditor()->height(), wrapped) << canvas->document().annotations[0].text.toStdString();
  // The editor's top edge stays where the drag began.
  EXPECT_EQ(canvas->textEditor()->geometry().top(),
            int(canvas->widgetRect(canvas->imageToView(QRectF(50, 250, 1, 0))).top()));
}

TEST(CanvasText, EditingHidesTheSelectionAndAnyPressEndsIt) {
  auto canvas = typingCanvas();
  type(*canvas, QStringLiteral("Hi"));
  EXPECT_TRUE(canvas->selectionOverlay()->isHidden());
  canvas->setCropping(true);  // commits first
  EXPECT_FALSE(canvas->isEditingText());
  EXPECT_EQ(canvas->document().annotations[0].text, QStringLiteral("Hi"));
  EXPECT_FALSE(canvas->selectedID().has_value());
  EXPECT_FALSE(canvas->tool().has_value());
}

TEST(CanvasText, SpokenLabelDuringEditingSurvivesTheUndoOfTheText) {
  auto canvas = canvasOver();
  AnnotationItem text(AnnotationTool::text, RgbaColor::fromRgb(0), StrokeSize::medium, {50, 50}, {50, 50},
                      AnnotationItem::Options{.text = QStringLiteral("Old")});
  canvas->addSpokenLabel(text, QStringLiteral("Add"));
  canvas->beginEditing(text);
  const AnnotationItem label = testsupport::rectangleAt(QRectF(200, 200, 10, 10));
  canvas->addSpokenLabel(label, QStringLiteral("Spoken Label"));
  type(*canvas, QStringLiteral("!"));
  canvas->finishTextEditing();
  canvas->undo();
  EXPECT_EQ(canvas->document().annotations[0].text, QStringLiteral("Old"));
  EXPECT_EQ(canvas->document().annotations.size(), 2u);
  canvas->undo();
  EXPECT_EQ(canvas->document().annotations.size(), 1u);
}

}  // namespace
}  // namespace pictavo
