#pragma once

// Helpers shared by the canvas tests: a canvas over a small picture, and real Qt events at image points.

#include "capture/store/document_test_support.h"
#include "editor/canvas/project_canvas_view.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>

#include <memory>

namespace pictavo::testsupport {

inline std::unique_ptr<ProjectCanvasView> canvasOver(QSize pixels = {400, 300}, QSizeF logical = {400, 300}) {
  auto canvas = std::make_unique<ProjectCanvasView>(documentWith(pixels, logical));
  canvas->beep = [] {};
  return canvas;
}

inline AnnotationItem rectangleAt(QRectF rect, AnnotationTool tool = AnnotationTool::rectangle) {
  return AnnotationItem(tool, RgbaColor::fromRgb(0xFF0000), StrokeSize::medium, rect.topLeft(), rect.bottomRight());
}

// Sends mouse events as Qt delivers them, at points given in the canvas's image points (y up).
class Pointer {
 public:
  explicit Pointer(ProjectCanvasView& canvas) : canvas_(canvas) {}

  void press(QPointF image, Qt::KeyboardModifiers modifiers = {}, bool doubleClick = false) {
    send(doubleClick ? QEvent::MouseButtonDblClick : QEvent::MouseButtonPress, image, Qt::LeftButton, modifiers);
  }
  void move(QPointF image, Qt::KeyboardModifiers modifiers = {}) {
    send(QEvent::MouseMove, image, Qt::NoButton, modifiers, Qt::LeftButton);
  }
  void release(QPointF image, Qt::KeyboardModifiers modifiers = {}) {
    send(QEvent::MouseButtonRelease, image, Qt::LeftButton, modifiers, Qt::NoButton);
  }
  void drag(QPointF from, QPointF to, Qt::KeyboardModifiers modifiers = {}, int steps = 4) {
    press(from, modifiers);
    for (int i = 1; i <= steps; ++i) move(from + (to - from) * (double(i) / steps), modifiers);
    release(to, modifiers);
  }
  void click(QPointF image, Qt::KeyboardModifiers modifiers = {}) {
    press(image, modifiers);
    release(image, modifiers);
  }

  QPointF widgetPoint(QPointF image) const {
    const QRectF rect = canvas_.widgetRect(canvas_.imageToView(QRectF(image, QSizeF(0, 0))));
    return rect.topLeft();
  }

 private:
  void send(QEvent::Type type, QPointF image, Qt::MouseButton button, Qt::KeyboardModifiers modifiers,
            Qt::MouseButtons buttons = Qt::LeftButton) {
    const QPointF local = widgetPoint(image);
    QMouseEvent event(type, local, canvas_.mapToGlobal(local), button, buttons, modifiers);
    QApplication::sendEvent(&canvas_, &event);
  }
  ProjectCanvasView& canvas_;
};

inline void pressKey(QWidget& target, int key, Qt::KeyboardModifiers modifiers = {}, const QString& text = {}) {
  QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
  QApplication::sendEvent(&target, &press);
  QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
  QApplication::sendEvent(&target, &release);
}

}  // namespace pictavo::testsupport
