#pragma once

// For the inspector's tests: keys delivered straight to a view as the keyboard would.

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

#include <string>
#include <QApplication>
#include <QWidget>

#include "foundation/widgets/layout/layout_audit.h"
#include "foundation/widgets/layout/view_tree.h"
#include "video/timeline/video_editor_style.h"

namespace pictavo::inspectortest {

inline void key(QWidget* view, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QKeyEvent press(QEvent::KeyPress, key, modifiers);
  QCoreApplication::sendEvent(view, &press);
  QKeyEvent release(QEvent::KeyRelease, key, modifiers);
  QCoreApplication::sendEvent(view, &release);
}

// A press at `from`, a move to `to` and a release there, all with `button`, as a hand would make them.
inline void dragWith(QWidget& view, Qt::MouseButton button, QPointF from, QPointF to) {
  const auto send = [&](QEvent::Type type, QPointF p, Qt::MouseButton changed, Qt::MouseButtons held) {
    QMouseEvent event(type, p, view.mapToGlobal(p), changed, held, Qt::NoModifier);
    QCoreApplication::sendEvent(&view, &event);
  };
  send(QEvent::MouseButtonPress, from, button, button);
  send(QEvent::MouseMove, to, Qt::NoButton, button);
  send(QEvent::MouseButtonRelease, to, button, Qt::NoButton);
}

// The inspector column's width in the video editor.
inline constexpr int paneWidth = 316;

// Shows the pane dark on the editor's background, as the editor does, at the column's width and tall enough for
// all of it; what draws wrongly.
inline std::string laidOutProblems(QWidget& pane, int height = 1600) {
  SystemAppearance::setCurrent({.dark = true});
  forceAppearance(&pane, Appearance{.dark = true});
  QPalette palette = pane.palette();
  palette.setColor(QPalette::Window, VideoEditorStyle::background());
  pane.setPalette(palette);
  pane.setAutoFillBackground(true);
  pane.resize(paneWidth, height);
  pane.show();
  // Each level of nested layouts settles in its own round of posted layout requests.
  for (int round = 0; round < 6; ++round) QApplication::processEvents();
  return layoutProblems(&pane).join(u'\n').toStdString();
}

inline bool shown(const QWidget* view, const QWidget& pane) { return view->isVisibleTo(&pane); }

// A wheel notch over the middle of `view` as the window system delivers it: to the view under the pointer, then
// up to each parent while none takes it (Qt passes on only notches of the window system's own).
inline void notch(QWidget* view, int delta) {
  const QPoint global = view->mapToGlobal(QPoint(view->width() / 2, view->height() / 2));
  for (QWidget* each = view; each; each = each->parentWidget()) {
    const QPointF at = each->mapFromGlobal(QPointF(global));
    QWheelEvent wheel(at, QPointF(global), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                      false);
    QApplication::sendEvent(each, &wheel);
    if (wheel.isAccepted()) return;
  }
}

}  // namespace pictavo::inspectortest
