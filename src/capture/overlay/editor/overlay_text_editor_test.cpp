#include "capture/overlay/editor/overlay_text_editor.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>

#include <cmath>

#include <QAccessible>

#include <gtest/gtest.h>

namespace pictavo {
namespace {

void press(QWidget& widget, int key, Qt::KeyboardModifiers modifiers = {}, const QString& text = {}) {
  QKeyEvent event(QEvent::KeyPress, key, modifiers, text);
  QCoreApplication::sendEvent(&widget, &event);
}

void mouse(OverlayTextEditor& editor, QEvent::Type type, double x) {
  QMouseEvent event(type, QPointF(x, 5), editor.viewport()->mapToGlobal(QPointF(x, 5)), Qt::LeftButton,
                    type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, {});
  QCoreApplication::sendEvent(editor.viewport(), &event);
}

struct EditorFixture : ::testing::Test {
  QWidget canvas;
  OverlayTextEditor* editor = nullptr;
  int finishes = 0;

  void open(TextStyle style = TextStyle::plain, std::optional<double> wrap = std::nullopt) {
    canvas.resize(800, 600);
    editor = new OverlayTextEditor(QColor(242, 56, 44), StrokeSize::medium, style, wrap, 100, 200, &canvas);
    editor->onFinish = [this] { ++finishes; };
  }
};

// The canvas's handler closes the editor, which clears the handler while it runs.
TEST_F(EditorFixture, AFinishHandlerMayClearItselfWhileItRuns) {
  open();
  auto held = std::make_shared<QString>(QStringLiteral("kept"));
  QString read;
  editor->onFinish = [this, &read, held] {
    editor->onFinish = nullptr;
    read = *held;
  };
  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QCoreApplication::sendEvent(editor, &escape);
  EXPECT_EQ(read, QStringLiteral("kept"));
  EXPECT_FALSE(editor->onFinish);
}

// A screen reader names the field "Text Annotation"; what is typed is its value, nothing else is said of it.
TEST_F(EditorFixture, TheFieldIsNamedTextAnnotation) {
  open();
  QAccessibleInterface* field = QAccessible::queryAccessibleInterface(editor);
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->text(QAccessible::Name), QStringLiteral("Text Annotation"));
  EXPECT_TRUE(field->text(QAccessible::Description).isEmpty());
}

TEST_F(EditorFixture, AnEmptyEditorIsAsWideAsItsPlaceholder) {
  for (TextStyle style : {TextStyle::plain, TextStyle::block}) {
    open(style);
    const QSizeF inset = editor->prototype().textInsets();
    const QFontMetricsF metrics(editor->font());
    const double placeholder = std::ceil(metrics.horizontalAdvance("Type text…")) + 2;
    EXPECT_EQ(editor->width(), int(std::ceil(std::max(placeholder, 24.0 + 2) + 2 * inset.width())));
    EXPECT_EQ(editor->height(), int(std::ceil(2 * inset.height() + std::ceil(metrics.lineSpacing()))));
    EXPECT_EQ(editor->y(), 200) << "the top edge stays at the anchor";
    EXPECT_EQ(editor->fill().has_value(), style == TextStyle::block);
    delete editor;
  }
}

TEST_F(EditorFixture, EscapeAndCtrlReturnFinishWhileReturnBreaksTheLine) {
  open();
  press(*editor, Qt::Key_A, {}, "a");
  const int oneLine = editor->height();
  press(*editor, Qt::Key_Return, {}, "\r");
  press(*editor, Qt::Key_B, {}, "b");
  EXPECT_EQ(editor->toPlainText(), "a\nb");
  EXPECT_GT(editor->height(), oneLine) << "grows downwards";
  EXPECT_EQ(editor->y(), 200);
  EXPECT_EQ(finishes, 0);
  press(*editor, Qt::Key_Escape);
  press(*editor, Qt::Key_Return, Qt::ControlModifier);
  press(*editor, Qt::Key_Enter, Qt::ControlModifier | Qt::KeypadModifier);
  press(*editor, Qt::Key_Return, Qt::AltModifier);
  EXPECT_EQ(finishes, 4);
  EXPECT_EQ(editor->toPlainText(), "a\nb");
}

TEST_F(EditorFixture, NothingFinishesWhileComposing) {
  open();
  QInputMethodEvent composing(QStringLiteral("ni"), {});
  QCoreApplication::sendEvent(editor, &composing);
  EXPECT_TRUE(editor->isComposing());
  press(*editor, Qt::Key_Escape);
  press(*editor, Qt::Key_Return, Qt::ControlModifier);
  EXPECT_EQ(finishes, 0);
  QInputMethodEvent commit;
  commit.setCommitString(QStringLiteral("你"));
  QCoreApplication::sendEvent(editor, &commit);
  EXPECT_FALSE(editor->isComposing());
  EXPECT_EQ(editor->toPlainText(), "你");
  press(*editor, Qt::Key_Escape);
  EXPECT_EQ(finishes, 1);
}

TEST_F(EditorFixture, AFinishFromInsideTheFinishIsIgnored) {
  open();
  editor->onFinish = [this] {
    ++finishes;
    press(*editor, Qt::Key_Escape);
  };
  press(*editor, Qt::Key_Escape);
  EXPECT_EQ(finishes, 1);
}

TEST_F(EditorFixture, AFixedWrapWidthKeepsTheWidthAndWrapsTheLines) {
  open(TextStyle::plain, 120.0);
  EXPECT_EQ(editor->width(), 120);
  const int oneLine = editor->height();
  editor->setPlainText("many words that will not fit on one line of this box");
  EXPECT_EQ(editor->width(), 120);
  EXPECT_GT(editor->height(), 2 * oneLine);
  EXPECT_EQ(editor->y(), 200);
}

TEST_F(EditorFixture, DraggingTheRightEdgeSetsTheWrapWidthDownToForty) {
  open();
  editor->setPlainText("some text to wrap");
  const double edge = editor->width() - 2;
  mouse(*editor, QEvent::MouseButtonPress, edge);
  mouse(*editor, QEvent::MouseMove, 90);
  EXPECT_EQ(editor->wrapWidth(), 90.0);
  EXPECT_EQ(editor->width(), 90);
  mouse(*editor, QEvent::MouseMove, 10);
  mouse(*editor, QEvent::MouseButtonRelease, 10);
  EXPECT_EQ(editor->wrapWidth(), 40.0);
  EXPECT_EQ(editor->width(), 40);
  mouse(*editor, QEvent::MouseMove, 5);
  EXPECT_EQ(editor->wrapWidth(), 40.0) << "the drag ended with the release";
}

TEST_F(EditorFixture, TheAnnotationIsWhatTheEditorShows) {
  open(TextStyle::white, 150.0);
  editor->setPlainText("Hello");
  const QUuid id = QUuid::createUuid();
  const AnnotationItem item = editor->makeAnnotation(id);
  EXPECT_EQ(item.id, id);
  EXPECT_EQ(item.tool, AnnotationTool::text);
  EXPECT_EQ(item.text, "Hello");
  EXPECT_EQ(item.textStyle, TextStyle::white);
  EXPECT_EQ(item.textWidth, 150.0);
  EXPECT_EQ(item.size, StrokeSize::medium);
  EXPECT_EQ(item.startPoint, QPointF(100, 600 - (200 + item.textBoxSize().height())));
  EXPECT_NEAR(item.textBoxSize().height(), editor->height(), 1.5) << "what is typed is what renders";
}

}  // namespace
}  // namespace pictavo

namespace pictavo {
namespace {

TEST_F(EditorFixture, OutlinedTextIsRingedInTheContrastingColour) {
  canvas.resize(400, 200);
  editor = new OverlayTextEditor(Qt::white, StrokeSize::large, TextStyle::outline, std::nullopt, 10, 10, &canvas);
  editor->setPlainText("HH");
  canvas.show();
  QImage image(canvas.size(), QImage::Format_ARGB32);
  image.fill(QColor(0, 255, 0));
  canvas.render(&image, {}, {}, QWidget::DrawChildren);
  int dark = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.pixelColor(x, y).green() < 60) ++dark;
  EXPECT_GT(dark, 50) << "the outline shows around the white letters";
}

}  // namespace
}  // namespace pictavo
