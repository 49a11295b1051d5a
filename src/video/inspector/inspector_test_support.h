#pragma once

// For the inspector's tests: keys delivered straight to a view as the keyboard would.

#include <QCoreApplication>
#include <QKeyEvent>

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

}  // namespace pictavo::inspectortest
