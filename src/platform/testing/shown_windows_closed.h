#pragma once

// On a display shared with later tests, the windows of this process that a test showed are closed when this
// goes: a later test's click or key at their place would reach them.

#include "platform/testing/event_loop.h"

#include <QApplication>
#include <QWidget>

#include <gtest/gtest.h>

#include <string>

namespace pictavo::testing {

// The top-level windows of this process shown now that were not shown when this was made.
struct WindowsShownSince {
  const QWidgetList before = visibleWindows();
  QWidgetList now() const {
    QWidgetList windows = visibleWindows();
    windows.removeIf([this](QWidget* window) { return before.contains(window); });
    return windows;
  }
  static QWidgetList visibleWindows() {
    QWidgetList windows = QApplication::topLevelWidgets();
    windows.removeIf([](QWidget* window) { return !window->isVisible(); });
    return windows;
  }
  // Each window's title and class, for a report.
  static std::string names(const QWidgetList& windows) {
    std::string names;
    for (QWidget* window : windows)
      names += " \"" + window->windowTitle().toStdString() + "\" (" + window->metaObject()->className() + ")";
    return names;
  }
};

struct ShownWindowsClosed {
  const WindowsShownSince shown;
  ~ShownWindowsClosed() {
    // Closed again while waiting: a window the test's work set aside may come back meanwhile.
    if (processEventsUntil([this] {
          const QWidgetList windows = shown.now();
          for (QWidget* window : windows) window->close();
          return windows.isEmpty();
        }, std::chrono::seconds(20)))
      return;
    ADD_FAILURE() << "windows the test showed are still up:" << WindowsShownSince::names(shown.now());
  }
};

}  // namespace pictavo::testing
