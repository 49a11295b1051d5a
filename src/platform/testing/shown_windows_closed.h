#pragma once

// On a display shared with later tests, the windows of this process that a test showed are closed when this
// goes: a later test's click or key at their place would reach them.

#include "platform/testing/event_loop.h"

#include <QApplication>
#include <QWidget>

namespace pictavo::testing {

struct ShownWindowsClosed {
  const QWidgetList before = visibleWindows();
  ~ShownWindowsClosed() {
    for (QWidget* window : shown()) window->close();
    processEventsUntil([this] { return shown().isEmpty(); }, std::chrono::seconds(20));
  }
  // The top-level windows shown now that were not shown when this was made.
  QWidgetList shown() const {
    QWidgetList windows = visibleWindows();
    windows.removeIf([this](QWidget* window) { return before.contains(window); });
    return windows;
  }
  static QWidgetList visibleWindows() {
    QWidgetList windows = QApplication::topLevelWidgets();
    windows.removeIf([](QWidget* window) { return !window->isVisible(); });
    return windows;
  }
};

}  // namespace pictavo::testing
