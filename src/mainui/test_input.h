#pragma once

// For tests of views built on the kit: mouse and key events delivered straight to a widget, as a user's
// hand would produce them (Qt's test module is not part of the build).

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

namespace pictavo::testing {

inline void sendMouse(QWidget* widget, QEvent::Type type, QPoint point, Qt::MouseButton button = Qt::LeftButton,
                      Qt::KeyboardModifiers modifiers = {}) {
  const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
  QMouseEvent event(type, QPointF(point), widget->mapToGlobal(QPointF(point)),
                    type == QEvent::MouseMove ? Qt::NoButton : button, held, modifiers);
  QCoreApplication::sendEvent(widget, &event);
}

inline void sendClick(QWidget* widget, QPoint point, Qt::KeyboardModifiers modifiers = {}) {
  sendMouse(widget, QEvent::MouseButtonPress, point, Qt::LeftButton, modifiers);
  sendMouse(widget, QEvent::MouseButtonRelease, point, Qt::LeftButton, modifiers);
}

inline void sendKey(QWidget* widget, int key, Qt::KeyboardModifiers modifiers = {}, const QString& text = {}) {
  QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
  QCoreApplication::sendEvent(widget, &press);
  QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
  QCoreApplication::sendEvent(widget, &release);
}

}  // namespace pictavo::testing
