#pragma once

// For the inspector's tests: keys delivered straight to a view as the keyboard would.

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>

namespace pictavo::inspectortest {

inline void key(QWidget* view, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QKeyEvent press(QEvent::KeyPress, key, modifiers);
  QCoreApplication::sendEvent(view, &press);
  QKeyEvent release(QEvent::KeyRelease, key, modifiers);
  QCoreApplication::sendEvent(view, &release);
}

}  // namespace pictavo::inspectortest
