#pragma once

// Shared by the editor's end-to-end tests: a capture filed in the shared history and opened through the shell,
// as the history opens it.

#include "app/editor_installation.h"
#include "app/shell_services.h"
#include "capture/store/capture_store.h"
#include "editor/window/editor_window.h"
#include "editor/window/project_editor_controller.h"
#include "platform/testing/event_loop.h"

#include <QPoint>
#include <QProcess>
#include <QStringList>

#include <gtest/gtest.h>

#include <chrono>

namespace pictavo::testsupport {

// Files `document` in the shared history, opens the editor on it and waits until its window is active; call
// it under ASSERT_NO_FATAL_FAILURE. `editor` is the opened editor.
inline void openFiledInEditor(const CaptureDocument& document, ProjectEditorController*& editor) {
  bool filed = false;
  CaptureStore::shared().save(document, [&](std::expected<void, StoreError> saved) { filed = saved.has_value(); });
  ASSERT_TRUE(processEventsUntil([&] { return filed; }));

  ShellServices& services = ShellServices::shared();
  installEditor(services);
  services.openEditor(document.id);
  ASSERT_TRUE(processEventsUntil([&] { return (editor = ProjectEditorController::editor(document.id)) != nullptr; }));
  ASSERT_TRUE(processEventsUntil([&] { return editor->window()->isActiveWindow(); }, std::chrono::seconds(10)));
}

// Runs xdotool once, as a hand on the keyboard and mouse; true when it ran through.
inline bool runXdotool(const QStringList& arguments) {
  QProcess process;
  process.start(QStringLiteral("xdotool"), arguments);
  processEventsUntil([&] { return process.state() == QProcess::NotRunning; }, std::chrono::seconds(20));
  return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

inline bool clickOnScreen(QPoint at) {
  return runXdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(at.x()),
                     QString::number(at.y()), QStringLiteral("click"), QStringLiteral("1")});
}

}  // namespace pictavo::testsupport
