#include "mainwindow/main_window_frame.h"

#include <algorithm>

namespace pictavo::MainWindowFrame {

QRect mended(const QRect& frame, bool restored, const QList<QRect>& screens, const QRect& primary) {
  const bool onScreen = std::any_of(screens.begin(), screens.end(), [&](const QRect& s) { return s.intersects(frame); });
  if (restored && onScreen) return frame;
  QRect centred(QPoint(0, 0), frame.size());
  centred.moveCenter(primary.center());
  return centred;
}

}  // namespace pictavo::MainWindowFrame
