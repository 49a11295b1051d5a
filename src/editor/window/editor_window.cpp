#include "editor/window/editor_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QKeyEvent>

namespace pictavo {

EditorWindow::EditorWindow() {
  setAttribute(Qt::WA_DeleteOnClose, false);
  // Keys go to the focused view first; the window's own keys are looked at before that.
  qApp->installEventFilter(this);
}

EditorWindow::~EditorWindow() { qApp->removeEventFilter(this); }

bool EditorWindow::hasSheet() const {
  for (const QDialog* dialog : findChildren<QDialog*>()) {
    if (dialog->isVisible() && dialog->windowModality() != Qt::NonModal) return true;
  }
  return false;
}

bool EditorWindow::handleKey(int key, const QString& text, Qt::KeyboardModifiers modifiers) {
  const auto command = EditorKeyCommand::match(EditorKeyCommand::keyText(key, text), modifiers, hasSheet(),
                                               bool(onInsertImage), bool(onZoom));
  if (!command) return false;
  std::visit(
      [this](const auto& c) {
        using C = std::decay_t<decltype(c)>;
        if constexpr (std::is_same_v<C, EditorKeyCommand::Save>) {
          if (onSave) onSave();
        } else if constexpr (std::is_same_v<C, EditorKeyCommand::Print>) {
          if (onPrint) onPrint();
        } else if constexpr (std::is_same_v<C, EditorKeyCommand::InsertImage>) {
          onInsertImage(c.capture);
        } else {
          onZoom(c.key);
        }
      },
      *command);
  return true;
}

bool EditorWindow::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride) return false;
  auto* widget = qobject_cast<QWidget*>(watched);
  if (!widget || widget->window() != this) return false;
  auto* key = static_cast<QKeyEvent*>(event);
  if (type == QEvent::ShortcutOverride) {
    const bool ours = EditorKeyCommand::match(EditorKeyCommand::keyText(key->key(), key->text()), key->modifiers(),
                                              hasSheet(), bool(onInsertImage), bool(onZoom))
                          .has_value();
    if (ours) key->accept();
    return false;
  }
  return handleKey(key->key(), key->text(), key->modifiers());
}

void EditorWindow::closeNow() {
  closingNow_ = true;
  close();
  closingNow_ = false;
}

void EditorWindow::closeEvent(QCloseEvent* event) {
  if (closed_) return event->accept();
  if (!closingNow_ && shouldClose && !shouldClose()) return event->ignore();
  closed_ = true;
  event->accept();
  if (willClose) willClose();
}

void EditorWindow::undo() {
  if (onUndo) onUndo();
}

void EditorWindow::redo() {
  if (onRedo) onRedo();
}

void EditorWindow::paste() {
  if (onPaste) onPaste();
}

}  // namespace pictavo
