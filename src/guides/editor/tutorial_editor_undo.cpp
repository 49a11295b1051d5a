#include "guides/editor/tutorial_editor_window.h"

#include "foundation/l10n/l10n.h"
#include "guides/editor/tutorial_step_canvas.h"

#include <QKeyEvent>

namespace pictavo {

bool TutorialEditorWindow::isUndoKey(QEvent* event) {
  auto* key = static_cast<QKeyEvent*>(event);
  const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
  if (key->key() != Qt::Key_Z || !(modifiers & Qt::ControlModifier) || (modifiers & (Qt::AltModifier | Qt::MetaModifier)))
    return false;
  // Claimed before a text field's own undo and before any shortcut of the window's menu.
  event->accept();
  if (event->type() == QEvent::KeyPress && !key->isAutoRepeat()) {
    if (QWidget* focused = focusWidget(); focused && focused != this) focused->clearFocus();
    typingOpen_ = false;
    if (modifiers & Qt::ShiftModifier) redo();
    else undo();
  }
    return true;
}

void TutorialEditorWindow::recordChange(const char* action, const std::function<void()>& change) {
  typingOpen_ = false;
  undoStack_.push_back({guide_, selected_, L10n::localized(QString::fromUtf8(action))});
  redoStack_.clear();
  change();
  refreshAll();
  markChanged();
}

void TutorialEditorWindow::openTyping() {
  if (typingOpen_) return;
  undoStack_.push_back({guide_, selected_, L10n::localized(QStringLiteral("Typing"))});
  redoStack_.clear();
  typingOpen_ = true;
}

void TutorialEditorWindow::restore(std::vector<Snapshot>& from, std::vector<Snapshot>& to) {
  if (QWidget* focused = focusWidget()) focused->clearFocus();
  typingOpen_ = false;
  if (from.empty()) return;
  to.push_back({guide_, selected_, from.back().action});
  guide_ = std::move(from.back().guide);
  selected_ = from.back().selected;
  from.pop_back();
  refreshAll();
  markChanged();
}

void TutorialEditorWindow::undo() {
  canvas_->setMode(TutorialStepCanvas::Mode::normal);
  restore(undoStack_, redoStack_);
}

void TutorialEditorWindow::redo() {
  canvas_->setMode(TutorialStepCanvas::Mode::normal);
  restore(redoStack_, undoStack_);
}

}  // namespace pictavo
