#pragma once

// What the video editor's end-to-end tests do as a user: xdotool through XTest on the test display.

#include "app/shell_services.h"
#include "library/library_collection_view.h"
#include "platform/testing/event_loop.h"
#include "video/editor/video_editor_window_controller.h"

#include <QApplication>
#include <QCursor>
#include <QUuid>

#include <QPoint>
#include <QProcess>
#include <QStringList>
#include <QWidget>
#include <QWindow>

#include <optional>
#include <utility>

namespace pictavo::videoe2e {

inline bool user(const QStringList& arguments) {
  QProcess process;
  process.start(QStringLiteral("xdotool"), arguments);
  processEventsUntil([&] { return process.state() == QProcess::NotRunning; }, std::chrono::seconds(20));
  return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

inline bool clickOn(QPoint at, int button = 1, int repeat = 1) {
  QStringList arguments;
  // xdotool waits for a move to arrive, and one to where the pointer already is never does.
  if (QCursor::pos() != at)
    arguments << QStringLiteral("mousemove") << QStringLiteral("--sync") << QString::number(at.x())
              << QString::number(at.y());
  arguments << QStringLiteral("click") << QStringLiteral("--repeat") << QString::number(repeat)
            << QStringLiteral("--delay") << QStringLiteral("60") << QString::number(button);
  return user(arguments);
}

inline QPoint centreOf(const QWidget* widget) { return widget->mapToGlobal(widget->rect().center()); }

// The History page shown, once its grid holds the entry's tile; null when it never does.
inline LibraryCollectionView* historyShowing(const QUuid& id) {
  ShellServices::shared().showMainWindow(MainPage::library);
  LibraryCollectionView* grid = nullptr;
  const bool shown = processEventsUntil([&] {
    for (QWidget* window : QApplication::topLevelWidgets())
      if (auto* found = window->findChild<LibraryCollectionView*>(); found && found->isVisible()) grid = found;
    return grid && !grid->visualRect(id).isEmpty();
  });
  return shown ? grid : nullptr;
}

// One double-click on the entry's tile once it can take it: its window shown, active and where the window manager
// put it (the tile's place on the screen the same on two reads); the editor once it is loaded and active, else null.
inline VideoEditorWindowController* openedFromTile(LibraryCollectionView* grid, const QUuid& id) {
  using Editor = VideoEditorWindowController;
  const auto tile = [&] { return grid->viewport()->mapToGlobal(grid->visualRect(id).center()); };
  std::optional<QPoint> seen;
  const bool ready = processEventsUntil([&] {
    QWidget* window = grid->window();
    if (!window->isActiveWindow() || !window->windowHandle() || !window->windowHandle()->isExposed()) return false;
    return std::exchange(seen, tile()) == tile();
  });
  if (!ready || !clickOn(tile(), 1, 2)) return nullptr;
  Editor* editor = nullptr;
  const bool opened = processEventsUntil([&] {
    const auto found = Editor::openEditors().find(id);
    editor = found == Editor::openEditors().end() ? nullptr : found->second;
    return editor && editor->info() && editor->window()->isActiveWindow();
  });
  return opened ? editor : nullptr;
}

}  // namespace pictavo::videoe2e
