#pragma once

#include "editor/window/editor_key_command.h"

#include <QWidget>

#include <functional>

namespace pictavo {

// The editor's top-level window: its own keys (save, print, insert an image, zoom) before any view sees them,
// and the close question put to its controller.
class EditorWindow final : public QWidget {
  Q_OBJECT

 public:
  EditorWindow();
  ~EditorWindow() override;

  std::function<void()> onSave;
  std::function<void()> onPrint;
  std::function<void(EditorZoomKey)> onZoom;
  std::function<void(bool capture)> onInsertImage;
  std::function<void()> onUndo;
  std::function<void()> onRedo;
  std::function<void()> onPaste;
  // Asked before closing; false keeps the window open.
  std::function<bool()> shouldClose;
  std::function<void()> willClose;

  // True while a window-modal dialog (a sheet) is open on this window.
  bool hasSheet() const;
  // Closes without asking.
  void closeNow();
  // The key handling on its own, for a key that reaches the window.
  bool handleKey(int key, const QString& text, Qt::KeyboardModifiers modifiers);

  // The Edit menu's undo, redo and paste land here when the focused view has none of its own.
  Q_INVOKABLE void undo();
  Q_INVOKABLE void redo();
  Q_INVOKABLE void paste();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  bool closingNow_ = false;
  bool closed_ = false;
};

}  // namespace pictavo
