#include "capture/overlay/editor/overlay_text_editor.h"
#include "capture/overlay/toolbar/overlay_toolbar_view.h"
#include "capture/session/model/canvas_test_fakes.h"
#include "capture/session/model/session_settings_fixture.h"
#include "capture/session/view/screenshot_canvas_view.h"
#include "platform/testing/event_loop.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>

#include <gtest/gtest.h>

namespace pictavo {
namespace {

constexpr QSize textCanvasSize(640, 480);

QImage greyTextCanvasScreen() {
  QImage image(textCanvasSize, QImage::Format_ARGB32);
  image.fill(QColor(128, 128, 128));
  return image;
}

// Text boxes typed through real Qt events: the widget's editor, the model's commit and undo.
class CanvasTextBoxTest : public SessionSettingsFixture {
 protected:
  CanvasTextBoxTest() : view_(greyTextCanvasScreen(), {}, CaptureMode::area, settings_, QSizeF(textCanvasSize)) {
    view_.model().setDelegate(&delegate_);
    view_.show();
    view_.activateWindow();
    // Focus follows only in the active window: typing goes where a user's keys would.
    processEventsUntil([this] { return view_.isActiveWindow(); }, std::chrono::seconds(5));
    view_.setFocus();
    // A selection from (100, 100) to (500, 400), locked, with the text tool.
    press(QEvent::MouseButtonPress, QPoint(100, 100));
    press(QEvent::MouseMove, QPoint(500, 400), Qt::NoButton);
    press(QEvent::MouseButtonRelease, QPoint(500, 400), Qt::LeftButton, Qt::NoButton);
    typeTo(&view_, Qt::Key_T, "t");
  }

  void press(QEvent::Type type, QPoint at, Qt::MouseButton button = Qt::LeftButton,
             Qt::MouseButtons held = Qt::LeftButton) {
    QMouseEvent event(type, QPointF(at), view_.mapToGlobal(QPointF(at)), button, held, Qt::NoModifier);
    QApplication::sendEvent(&view_, &event);
  }
  void click(QPoint at, Qt::MouseButton button = Qt::LeftButton) {
    press(QEvent::MouseButtonPress, at, button, button);
    press(QEvent::MouseButtonRelease, at, button, Qt::NoButton);
  }
  static void typeTo(QWidget* target, int code, const QString& text = {},
                     Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QKeyEvent down(QEvent::KeyPress, code, modifiers, text);
    QApplication::sendEvent(target, &down);
    QKeyEvent up(QEvent::KeyRelease, code, modifiers, text);
    QApplication::sendEvent(target, &up);
  }
  // Types into whichever widget holds the keyboard, as a user would.
  void type(const QString& text) {
    for (const QChar c : text) typeTo(keyTarget(), Qt::Key_A + (c.toUpper().unicode() - 'A'), QString(c));
  }
  QWidget* keyTarget() {
    QWidget* focused = QApplication::focusWidget();
    return focused ? focused : &view_;
  }
  std::vector<AnnotationItem> texts() const {
    std::vector<AnnotationItem> found;
    for (const AnnotationItem& item : view_.model().annotations().values()) {
      if (item.tool == AnnotationTool::text) found.push_back(item);
    }
    return found;
  }

  RecordingCanvasDelegate delegate_;
  ScreenshotCanvasView view_;
};

TEST_F(CanvasTextBoxTest, ClickOpensAFocusedEditorAtThePointer) {
  ASSERT_EQ(view_.toolbar()->selectedTool(), AnnotationTool::text);
  click(QPoint(200, 250));
  ASSERT_TRUE(view_.model().isEditingText());
  OverlayTextEditor* editor = view_.textEditor();
  ASSERT_NE(editor, nullptr);
  EXPECT_TRUE(editor->isVisible());
  EXPECT_EQ(QApplication::focusWidget(), editor);
  EXPECT_EQ(editor->x(), 200);
  // The click is inside the box's first line, not above or below it.
  EXPECT_LT(editor->geometry().top(), 250);
  EXPECT_GT(editor->geometry().bottom(), 250);
}

struct TextFinish {
  const char* name;
  void (*finish)(CanvasTextBoxTest&);
  friend void PrintTo(const TextFinish& finish, std::ostream* out) { *out << finish.name; }
};

class CanvasTextBoxFinishTest : public CanvasTextBoxTest, public ::testing::WithParamInterface<TextFinish> {
 public:
  static void escape(CanvasTextBoxTest& t) { static_cast<CanvasTextBoxFinishTest&>(t).typeEscape(); }
  static void clickElsewhere(CanvasTextBoxTest& t) {
    static_cast<CanvasTextBoxFinishTest&>(t).click(QPoint(450, 150));
  }
  static void rightClick(CanvasTextBoxTest& t) {
    static_cast<CanvasTextBoxFinishTest&>(t).click(QPoint(450, 150), Qt::RightButton);
  }
  void typeEscape() { typeTo(keyTarget(), Qt::Key_Escape); }
};

TEST_P(CanvasTextBoxFinishTest, TypedTextBecomesOneAnnotationThatUndoRemoves) {
  click(QPoint(200, 250));
  ASSERT_NE(view_.textEditor(), nullptr);
  type("Hello");
  GetParam().finish(*this);

  EXPECT_FALSE(view_.model().isEditingText());
  EXPECT_EQ(view_.textEditor(), nullptr);
  const std::vector<AnnotationItem> found = texts();
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].text, QStringLiteral("Hello"));
  // Canvas points are y up: the box holds the click at widget (200, 250), canvas (200, 230).
  const QRectF box(found[0].startPoint, found[0].textBoxSize());
  EXPECT_DOUBLE_EQ(box.left(), 200);
  EXPECT_LT(box.top(), 230);
  EXPECT_GT(box.bottom(), 230);
  // Finishing the text neither cancels nor ends the session.
  EXPECT_TRUE(delegate_.reported().isEmpty());
  EXPECT_TRUE(view_.model().isSelectionLocked());

  typeTo(&view_, Qt::Key_Z, "z", Qt::ControlModifier);
  EXPECT_TRUE(texts().empty());
}

INSTANTIATE_TEST_SUITE_P(Finishes, CanvasTextBoxFinishTest,
                         ::testing::Values(TextFinish{"Escape", &CanvasTextBoxFinishTest::escape},
                                           TextFinish{"ClickElsewhere", &CanvasTextBoxFinishTest::clickElsewhere},
                                           TextFinish{"RightClick", &CanvasTextBoxFinishTest::rightClick}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CanvasTextBoxTest, EmptyEditorLeavesNothingBehind) {
  click(QPoint(200, 250));
  typeTo(keyTarget(), Qt::Key_Escape);
  EXPECT_TRUE(texts().empty());
  EXPECT_FALSE(view_.model().annotations().canUndo());
  // The canvas has the keys again.
  EXPECT_EQ(QApplication::focusWidget(), &view_);
}

TEST_F(CanvasTextBoxTest, ColourChosenWhileTypingReachesEditorAndAnnotation) {
  click(QPoint(200, 250));
  type("Hi");
  const QColor chosen(10, 200, 30);
  view_.toolbar()->delegate()->toolbarDidSelectColor(chosen);
  ASSERT_NE(view_.textEditor(), nullptr);
  EXPECT_EQ(view_.textEditor()->annotationColor(), chosen);
  typeTo(keyTarget(), Qt::Key_Escape);
  ASSERT_EQ(texts().size(), 1u);
  EXPECT_EQ(texts()[0].color.toQColor(), chosen);
}

TEST_F(CanvasTextBoxTest, DoubleClickReopensATextWithItsWordsAndKeepsItsPlace) {
  click(QPoint(200, 250));
  type("Hello");
  typeTo(keyTarget(), Qt::Key_Escape);
  ASSERT_EQ(texts().size(), 1u);
  const QPointF placed = texts()[0].startPoint;
  // Without a tool a double click edits the text under the pointer.
  view_.toolbar()->setSelectedTool(std::nullopt);

  const QPoint inside(210, 250);
  press(QEvent::MouseButtonPress, inside);
  press(QEvent::MouseButtonRelease, inside, Qt::LeftButton, Qt::NoButton);
  QMouseEvent twice(QEvent::MouseButtonDblClick, QPointF(inside), view_.mapToGlobal(QPointF(inside)),
                    Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&view_, &twice);
  press(QEvent::MouseButtonRelease, inside, Qt::LeftButton, Qt::NoButton);
  ASSERT_NE(view_.textEditor(), nullptr);
  EXPECT_EQ(view_.textEditor()->toPlainText(), QStringLiteral("Hello"));

  type("s");
  typeTo(keyTarget(), Qt::Key_Escape);
  ASSERT_EQ(texts().size(), 1u);
  EXPECT_EQ(texts()[0].text, QStringLiteral("Hellos"));
  EXPECT_EQ(texts()[0].startPoint, placed);
}

}  // namespace
}  // namespace pictavo
