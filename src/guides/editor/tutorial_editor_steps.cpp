#include "guides/editor/tutorial_editor_window.h"

#include "foundation/l10n/l10n.h"
#include "foundation/theme/color_code.h"
#include "foundation/widgets/feedback/toast.h"
#include "guides/editor/tutorial_step_canvas.h"

#include <QKeyEvent>
#include <QListWidget>
#include <QMenu>

namespace pictavo {

bool TutorialEditorWindow::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::ShortcutOverride && event->type() != QEvent::KeyPress) return false;
  if (!watched->isWidgetType() || static_cast<QWidget*>(watched)->window() != this) return false;
  if (isUndoKey(event)) return true;
  auto* key = static_cast<QKeyEvent*>(event);
  const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
  // The step list: Delete removes the step; Alt-Ctrl-Up and -Down move it.
  if (watched == list_ && event->type() == QEvent::KeyPress && !guide_.steps.empty()) {
    if ((key->key() == Qt::Key_Delete || key->key() == Qt::Key_Backspace) && modifiers == Qt::NoModifier) {
      deleteSelected();
      return true;
    }
    if ((key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) && modifiers == (Qt::AltModifier | Qt::ControlModifier)) {
      moveSelected(key->key() == Qt::Key_Up ? -1 : 1);
      return true;
    }
  }
  return false;
}

void TutorialEditorWindow::mergeSelectedWithNext() {
  if (selected_ + 1 >= int(guide_.steps.size())) return;
  recordChange("Merge with Next", [this] { guide_.mergeStepWithNext(selected_); });
  Toast::show(L10n::localized(QStringLiteral("Steps merged")),
              L10n::localized(QStringLiteral("The next step's title was added to the notes.")),
              QStringLiteral("arrow.triangle.merge"));
}

void TutorialEditorWindow::deleteSelected() {
  if (guide_.steps.empty()) return;
  recordChange("Delete Step", [this] { guide_.removeStep(selected_); });
}

bool TutorialEditorWindow::reorder(int from, int to) {
  const int count = int(guide_.steps.size());
  if (from < to) --to;
  if (from == to || from < 0 || from >= count || to < 0 || to >= count) return false;
  const QUuid moved = guide_.steps[std::size_t(selected_)].id;
  recordChange("Reorder Steps", [this, from, to] { guide_.moveStep(from, to); });
  const auto found = std::ranges::find(guide_.steps, moved, &TutorialStep::id);
  if (found != guide_.steps.end()) selectStep(int(found - guide_.steps.begin()));
  return true;
}

void TutorialEditorWindow::moveSelected(int offset) {
  const int target = selected_ + offset;
  if (guide_.steps.empty() || target < 0 || target >= int(guide_.steps.size())) return;
  reorder(selected_, offset > 0 ? target + 1 : target);
}

std::unique_ptr<QMenu> TutorialEditorWindow::stepMenu(int row) {
  const int count = int(guide_.steps.size());
  if (row < 0 || row >= count) return nullptr;
  if (row != selected_) selectStep(row);
  auto menu = std::make_unique<QMenu>(L10n::localized(QStringLiteral("Steps")));
  const auto item = [&](const char* title, const QKeySequence& key, bool enabled, std::function<void()> action) {
    QAction* added = menu->addAction(L10n::localized(QString::fromUtf8(title)), this, std::move(action));
    added->setShortcut(key);
    added->setEnabled(enabled);
  };
  item("Move Up", QKeySequence(Qt::AltModifier | Qt::ControlModifier | Qt::Key_Up), row > 0, [this] { moveSelected(-1); });
  item("Move Down", QKeySequence(Qt::AltModifier | Qt::ControlModifier | Qt::Key_Down), row < count - 1,
       [this] { moveSelected(1); });
  menu->addSeparator();
  item("Merge with Next", {}, row < count - 1, [this] { mergeSelectedWithNext(); });
  item("Delete Step", QKeySequence(Qt::Key_Backspace), true, [this] { deleteSelected(); });
  return menu;
}

void TutorialEditorWindow::toggleRedact() {
  if (guide_.steps.empty()) return;
  using Mode = TutorialStepCanvas::Mode;
  canvas_->setMode(canvas_->mode() == Mode::redact ? Mode::normal : Mode::redact);
  canvas_->setFocus();
}

void TutorialEditorWindow::moveMarker() {
  if (guide_.steps.empty()) return;
  using Mode = TutorialStepCanvas::Mode;
  canvas_->setMode(canvas_->mode() == Mode::placeMarker ? Mode::normal : Mode::placeMarker);
  canvas_->setFocus();
}

void TutorialEditorWindow::commitCanvas(const TutorialStep& step) {
  const auto found = std::ranges::find(guide_.steps, step.id, &TutorialStep::id);
  if (found == guide_.steps.end()) return;
  const std::size_t index = std::size_t(found - guide_.steps.begin());
  const char* action = step.redactions == found->redactions ? "Move Marker" : "Redact";
  // Only the marker and the redactions come from the canvas.
  recordChange(action, [this, index, &step] {
    guide_.steps[index].clickPoint = step.clickPoint;
    guide_.steps[index].redactions = step.redactions;
  });
}

void TutorialEditorWindow::removeAllRedactions() {
  if (guide_.steps.empty() || guide_.steps[std::size_t(selected_)].redactions.isEmpty()) return;
  recordChange("Remove Redactions", [this] { guide_.steps[std::size_t(selected_)].redactions.clear(); });
}

void TutorialEditorWindow::chooseMarkerColor(int index) {
  const auto& palette = TutorialStyle::markerColors();
  if (index < 0 || index >= int(palette.size())) return;
  const QString color = ColorCode::hexString(palette[std::size_t(index)].color);
  if (ColorCode::hexString(guide_.markerQColor()) == color) return refreshAll();
  recordChange("Marker Color", [this, color] { guide_.markerColor = color; });
}

}  // namespace pictavo
