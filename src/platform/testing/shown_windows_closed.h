#pragma once

// On a display shared with later tests, the windows of this process that a test showed are closed when this
// goes: a later test's click or key at their place would reach them.

#include "platform/testing/event_loop.h"

#include <QApplication>
#include <QWidget>

#include <gtest/gtest.h>

#include <string>

namespace pictavo::testing {

struct ShownWindowsClosed {
  const QWidgetList before = visibleWindows();
  ~ShownWindowsClosed() {
    // Closed again while waiting: a window the test's work set aside may come back meanwhile.
    if (processEventsUntil([this] {
          const QWidgetList windows = shown();
          for (QWidget* window : windows) window->close();
          return windows.isEmpty();
        }, std::chrono::seconds(20)))
      return;
    std::string left;
    for (QWidget* window : shown())
      left += " \"" + window->windowTitle().toStdString() + "\" (" + window->metaObject()->className() + ")";
    ADD_FAILURE() << "windows the test showed are still up:" << left;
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
