#include "foundation/widgets/feedback/progress_pills.h"

#include <QApplication>
#include <QWidget>

#include <algorithm>

namespace pictavo {

QList<QWidget*> ProgressPills::visibleWindows() {
  QList<QWidget*> windows;
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (!window->isVisible()) continue;
    const QString name = window->objectName();
    if (name == QLatin1String(recordingIdentifier) || name == QLatin1String(sharingIdentifier)) windows.append(window);
  }
  return windows;
}

namespace {
constexpr const char* clearedProperty = "pictavo.progressPillsClear";
}  // namespace

void ProgressPills::markCleared(QWidget* bar) { bar->setProperty(clearedProperty, true); }

QList<QRect> ProgressPills::clearedFrames() {
  QList<QRect> frames;
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (!window->isVisible()) continue;
    QList<QWidget*> bars = window->findChildren<QWidget*>();
    bars.prepend(window);
    for (QWidget* bar : bars) {
      if (bar->property(clearedProperty).toBool() && bar->isVisible())
        frames.append(QRect(bar->mapToGlobal(QPoint(0, 0)), bar->size()));
    }
  }
  return frames;
}

QRect ProgressPills::frameAvoiding(QList<QRect> pills, QRect candidate) {
  // Screen coordinates grow downwards: the lowest pill has the largest bottom edge.
  std::stable_sort(pills.begin(), pills.end(),
                   [](const QRect& a, const QRect& b) { return a.y() + a.height() > b.y() + b.height(); });
  for (const QRect& pill : pills) {
    if (pill.intersects(candidate)) candidate.moveTop(pill.y() - 8 - candidate.height());
  }
  return candidate;
}

}  // namespace pictavo
