#include "editor/canvas/annotation_text_view.h"
#include "editor/canvas/canvas_test_support.h"
#include "editor/canvas/editor_selection_overlay.h"

#include <QAccessible>

#include <gtest/gtest.h>

#include <algorithm>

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

// Where the alpha of a picture lies, weighted by it.
QPointF alphaCentre(const QImage& image) {
  double sum = 0, x = 0, y = 0;
  for (int row = 0; row < image.height(); ++row)
    for (int column = 0; column < image.width(); ++column) {
      const double a = qAlpha(image.pixel(column, row));
      sum += a, x += a * column, y += a * row;
    }
  return sum > 0 ? QPointF(x / sum, y / sum) : QPointF(-1, -1);
}

QImage typed(TextStyle style, RgbaColor color) {
  AnnotationItem::Options options;
  options.text = QStringLiteral("\n  HH");  // clear of the edges, so no part of the shadow is cut
  options.textStyle = style;
  AnnotationItem item(AnnotationTool::text, color, StrokeSize::medium, {0, 0}, {0, 0}, options);
  item.fontSize = 20;
  AnnotationTextView view(item, 2);
  view.resize(400, 240);
  QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  view.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
  return image;
}

// The canvas reads as the picture being edited, with its name and identifier; a text being typed on it is still
// reached as a field.
TEST(CanvasText, TheCanvasIsAnImageAndTheTextBeingTypedStaysReachable) {
  auto canvas = typingCanvas();
  QAccessibleInterface* element = QAccessible::queryAccessibleInterface(canvas.get());
  ASSERT_NE(element, nullptr);
  EXPECT_EQ(element->role(), QAccessible::Graphic);
  EXPECT_EQ(element->text(QAccessible::Name), QStringLiteral("Screenshot being edited"));
  EXPECT_EQ(canvas->objectName(), QStringLiteral("editor.canvas"));
  ASSERT_NE(canvas->textEditor(), nullptr);
  QAccessibleInterface* field = QAccessible::queryAccessibleInterface(canvas->textEditor());
  EXPECT_GE(element->indexOfChild(field), 0);
  EXPECT_EQ(field->role(), QAccessible::EditableText);
}

// Typed in at twice the size, the shadow style shows its shadow as it will be drawn: 0.08 × 20 × 2 = 3.2 below
// the glyphs. Text in a clear colour leaves the shadow alone in the picture.
TEST(CanvasText, TheShadowStyleShowsItsShadowWhileTyping) {
  const RgbaColor clear = RgbaColor::fromRgb(0, 0);
  const QPointF glyphs = alphaCentre(typed(TextStyle::plain, RgbaColor::fromRgb(0)));
  const QImage shadow = typed(TextStyle::shadow, clear);
  const QPointF shadowCentre = alphaCentre(shadow);
  EXPECT_NEAR(shadowCentre.y() - glyphs.y(), 3.2, 0.6);
  EXPECT_NEAR(shadowCentre.x(), glyphs.x(), 0.6);
  // The shadow is the contrasting colour: white for black text.
  const QColor seen = shadow.pixelColor(shadowCentre.toPoint());
  EXPECT_GT(seen.alpha(), 0);
  EXPECT_GE(std::min({seen.red(), seen.green(), seen.blue()}), 250);
  EXPECT_EQ(alphaCentre(typed(TextStyle::plain, clear)), QPointF(-1, -1)) << "no shadow without the style";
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
