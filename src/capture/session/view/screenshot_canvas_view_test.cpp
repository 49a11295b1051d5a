#include "capture/session/view/screenshot_canvas_view.h"

#include "capture/overlay/toolbar/overlay_toolbar_view.h"
#include "capture/overlay/views/overlay_selection_frame.h"
#include "capture/session/model/canvas_test_fakes.h"
#include "capture/session/model/session_settings_fixture.h"
#include "capture/session/view/canvas_key_translation.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <gtest/gtest.h>

namespace pictavo {
namespace {

constexpr QSize screenSize(800, 600);

// Four quadrants of different colours: a selection cut upside down or mirrored shows other colours.
QImage quadrantScreen() {
  QImage image(screenSize, QImage::Format_ARGB32);
  QPainter painter(&image);
  painter.fillRect(0, 0, 400, 300, QColor(220, 40, 40));
  painter.fillRect(400, 0, 400, 300, QColor(40, 200, 40));
  painter.fillRect(0, 300, 400, 300, QColor(40, 40, 220));
  painter.fillRect(400, 300, 400, 300, QColor(230, 230, 40));
  return image;
}

class ScreenshotCanvasViewTest : public SessionSettingsFixture {
 protected:
  ScreenshotCanvasViewTest()
      : view_(quadrantScreen(), {DetectedWindow{7, "Files", "Home", QRectF(500, 100, 200, 150)}}, CaptureMode::area,
              settings_, QSizeF(screenSize)) {
    view_.model().setDelegate(&delegate_);
    view_.show();
    view_.setFocus();
  }

  void mouse(QEvent::Type type, QPoint at, Qt::MouseButton button = Qt::LeftButton,
             Qt::MouseButtons held = Qt::LeftButton, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QMouseEvent event(type, QPointF(at), view_.mapToGlobal(QPointF(at)), button, held, modifiers);
    QApplication::sendEvent(&view_, &event);
  }
  void drag(QPoint from, QPoint to) {
    mouse(QEvent::MouseButtonPress, from);
    mouse(QEvent::MouseMove, (from + to) / 2, Qt::NoButton);
    mouse(QEvent::MouseMove, to, Qt::NoButton);
    mouse(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
  }
  void key(int code, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = {}) {
    QKeyEvent press(QEvent::KeyPress, code, modifiers, text);
    QApplication::sendEvent(&view_, &press);
    QKeyEvent release(QEvent::KeyRelease, code, modifiers, text);
    QApplication::sendEvent(&view_, &release);
  }
  void rightClick(QPoint at) {
    mouse(QEvent::MouseButtonPress, at, Qt::RightButton, Qt::RightButton);
    mouse(QEvent::MouseButtonRelease, at, Qt::RightButton, Qt::NoButton);
  }

  RecordingCanvasDelegate delegate_;
  ScreenshotCanvasView view_;
};

TEST_F(ScreenshotCanvasViewTest, DragLocksTheAreaUnderThePointerAndReturnDeliversItsPixels) {
  drag(QPoint(300, 200), QPoint(500, 420));

  const ScreenshotCanvasModel& model = view_.model();
  ASSERT_TRUE(model.isSelectionLocked());
  // y up: the widget's rows 200 ... 420 are canvas points 180 ... 400.
  EXPECT_EQ(model.selectionRect(), QRectF(300, 180, 200, 220));
  const auto& shape = view_.selectionFrame()->shape();
  ASSERT_TRUE(shape.has_value());
  EXPECT_EQ(shape->rect, QRectF(300, 200, 200, 220));
  EXPECT_TRUE(shape->handles);

  key(Qt::Key_Return);
  ASSERT_EQ(delegate_.reported(), QStringList{"finish"});
  const QImage cut = delegate_.selection->image;
  ASSERT_EQ(cut.size(), QSize(200, 220));
  const QImage screen = quadrantScreen();
  for (const QPoint p : {QPoint(0, 0), QPoint(199, 0), QPoint(0, 219), QPoint(199, 219), QPoint(100, 100)}) {
    EXPECT_EQ(cut.pixelColor(p), screen.pixelColor(p + QPoint(300, 200))) << p.x() << "," << p.y();
  }
}

TEST_F(ScreenshotCanvasViewTest, EscapeCancelsTheSession) {
  key(Qt::Key_Escape);
  EXPECT_EQ(delegate_.reported(), QStringList{"cancel"});
}

TEST_F(ScreenshotCanvasViewTest, HoverFramesTheWindowUnderThePointer) {
  mouse(QEvent::MouseMove, QPoint(600, 400), Qt::NoButton, Qt::NoButton);
  ASSERT_TRUE(view_.model().hoveredWindow().has_value());
  EXPECT_EQ(view_.model().hoveredWindow()->windowID, 7u);
  const auto& shape = view_.selectionFrame()->shape();
  ASSERT_TRUE(shape.has_value());
  // The window's canvas frame (y 100 ... 250 from the bottom) is rows 350 ... 500.
  EXPECT_EQ(shape->rect, QRectF(500, 350, 200, 150));
  EXPECT_TRUE(shape->isHighlight);
}

TEST_F(ScreenshotCanvasViewTest, RightClickStepsBackOneStageAtATime) {
  drag(QPoint(100, 100), QPoint(300, 300));
  ASSERT_TRUE(view_.model().isSelectionLocked());

  rightClick(QPoint(200, 200));
  EXPECT_FALSE(view_.model().isSelectionLocked());
  EXPECT_TRUE(delegate_.reported().isEmpty());

  rightClick(QPoint(200, 200));
  EXPECT_EQ(delegate_.reported(), QStringList{"cancel"});
}

TEST_F(ScreenshotCanvasViewTest, RightClickOnALockedSelectionWithAToolCancels) {
  drag(QPoint(100, 100), QPoint(300, 300));
  key(Qt::Key_R, Qt::NoModifier, "r");
  ASSERT_EQ(view_.toolbar()->selectedTool(), AnnotationTool::rectangle);

  rightClick(QPoint(200, 200));
  EXPECT_EQ(delegate_.reported(), QStringList{"cancel"});
}

TEST_F(ScreenshotCanvasViewTest, DrawnRectangleIsPaintedInsideTheSelectionOnly) {
  drag(QPoint(100, 100), QPoint(400, 400));
  key(Qt::Key_R, Qt::NoModifier, "r");
  drag(QPoint(150, 150), QPoint(350, 350));
  ASSERT_EQ(view_.model().annotations().values().size(), 1u);

  // The canvas alone, without the dimming frame above it.
  QImage shown(screenSize, QImage::Format_ARGB32);
  view_.render(&shown, {}, {}, QWidget::DrawWindowBackground);
  const QImage screen = quadrantScreen();
  EXPECT_NE(shown.pixelColor(150, 250), screen.pixelColor(150, 250));
  EXPECT_EQ(shown.pixelColor(250, 250), screen.pixelColor(250, 250));
  EXPECT_EQ(shown.pixelColor(50, 50), screen.pixelColor(50, 50));
}

TEST(CanvasKeyTranslation, ReadsKeysAsTheCanvasDoes) {
  struct Row {
    int key;
    Qt::KeyboardModifiers modifiers;
    QString text;
    CanvasKey expectedKey;
    QString expectedCharacters;
    std::uint64_t expectedFlags;
  };
  const Row rows[] = {
      {Qt::Key_Z, Qt::ControlModifier, QString(QChar(0x1a)), CanvasKey::other, "z", CanvasModifier::command},
      {Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, QString(QChar(0x1a)), CanvasKey::other, "z",
       CanvasModifier::command | CanvasModifier::shift},
      {Qt::Key_A, Qt::AltModifier, "a", CanvasKey::other, "a", CanvasModifier::option},
      {Qt::Key_Return, Qt::NoModifier, "\r", CanvasKey::returnKey, "\r", 0},
      {Qt::Key_Enter, Qt::KeypadModifier, "\r", CanvasKey::enter, "\r", 0},
      {Qt::Key_Backtab, Qt::ShiftModifier, {}, CanvasKey::tab, {}, CanvasModifier::shift},
      {Qt::Key_Backspace, Qt::NoModifier, "\b", CanvasKey::delete_, "\b", 0},
      {Qt::Key_Escape, Qt::NoModifier, {}, CanvasKey::escape, {}, 0},
      {Qt::Key_Up, Qt::ShiftModifier, {}, CanvasKey::up, {}, CanvasModifier::shift},
      {Qt::Key_BracketRight, Qt::NoModifier, "]", CanvasKey::other, "]", 0},
      {Qt::Key_Space, Qt::NoModifier, " ", CanvasKey::space, " ", 0},
  };
  for (const Row& row : rows) {
    const QKeyEvent event(QEvent::KeyPress, row.key, row.modifiers, row.text);
    const KeyEvent translated = canvasKeyEvent(event);
    EXPECT_EQ(translated.key, row.expectedKey) << row.key;
    EXPECT_EQ(translated.characters, row.expectedCharacters) << row.key;
    EXPECT_EQ(translated.modifierFlags, row.expectedFlags) << row.key;
  }
  EXPECT_EQ(canvasModifiers(Qt::MetaModifier), CanvasModifier::control);
}

}  // namespace
}  // namespace pictavo
