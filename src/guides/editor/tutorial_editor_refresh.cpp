#include "guides/editor/tutorial_editor_window.h"

#include "foundation/format/format.h"
#include "foundation/l10n/l10n.h"
#include "foundation/widgets/buttons/ob_button.h"
#include "foundation/widgets/buttons/symbol_button.h"
#include "foundation/widgets/label/label.h"
#include "guides/editor/tutorial_step_canvas.h"
#include "guides/editor/tutorial_step_list.h"
#include "guides/tutorial_thumbnails.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>

namespace pictavo {
namespace {

QString countText(std::size_t steps) {
  if (steps == 1) return L10n::localized(QStringLiteral("1 step"));
  return L10n::localized(QStringLiteral("%d steps"), {qint64(steps)});
}

}  // namespace

void TutorialEditorWindow::refreshAll() {
  refreshing_ = true;
  setWindowTitle(shownTitle(guide_));
  if (!titleField_->hasFocus()) titleField_->setText(guide_.title);
  refreshList();
  selected_ = guide_.steps.empty() ? 0 : std::min(selected_, int(guide_.steps.size()) - 1);
  if (!guide_.steps.empty()) list_->setCurrentRow(selected_);
  refreshing_ = false;
  refreshSelectedStep();
  refreshStatus();
}

void TutorialEditorWindow::refreshList() {
  ++listGeneration_;
  list_->clear();
  const QColor color = guide_.markerQColor();
  for (std::size_t i = 0; i < guide_.steps.size(); ++i) {
    const TutorialStep& step = guide_.steps[i];
    auto* item = new QListWidgetItem(singleLine(step.title));
    if (const QImage drawn = TutorialThumbnails::drawnImage(step, color); !drawn.isNull()) item->setIcon(QPixmap::fromImage(drawn));
    item->setData(Qt::AccessibleTextRole, L10n::localized(QStringLiteral("Step %d: %@"), {qint64(i + 1), step.title}));
    item->setSizeHint(QSize(0, TutorialStepRowDelegate::rowHeight));
    list_->addItem(item);
  }
  // No picture is decoded here: each arrives from the guides' own pool, the selected row's first (the newest
  // request goes first), and a picture that arrives after the list was rebuilt is dropped.
  std::vector<int> rows;
  for (int row = int(guide_.steps.size()) - 1; row >= 0; --row)
    if (row != selected_ && list_->item(row)->icon().isNull()) rows.push_back(row);
  if (selected_ < int(guide_.steps.size()) && list_->item(selected_)->icon().isNull()) rows.push_back(selected_);
  for (const int row : rows) {
    const TutorialStep& step = guide_.steps[std::size_t(row)];
    TutorialThumbnails::decodeInBackground(
        step, TutorialThumbnails::maxPixels, this, [this, generation = listGeneration_, row, step, color](QImage source) {
          if (listGeneration_ != generation || source.isNull()) return;
          if (QListWidgetItem* shown = list_->item(row))
            shown->setIcon(QPixmap::fromImage(TutorialThumbnails::image(step, color, source)));
        });
  }
}

void TutorialEditorWindow::refreshSelectedStep() {
  refreshing_ = true;
  const int count = int(guide_.steps.size());
  const TutorialStep* step = count > 0 ? &guide_.steps[std::size_t(selected_)] : nullptr;
  emptyList_->setVisible(!step);
  emptyCanvas_->setVisible(!step);
  canvas_->setVisible(step);
  if (step) {
    std::vector<TutorialStep> nearby;
    for (const int index : {selected_ + 1, selected_ - 1})
      if (index >= 0 && index < count) nearby.push_back(guide_.steps[std::size_t(index)]);
    canvas_->setNearbySteps(std::move(nearby));
    canvas_->show(*step, selected_ + 1, guide_.markerQColor());
  } else {
    canvas_->clear();
  }
  position_->setText(QStringLiteral("%1 / %2").arg(step ? selected_ + 1 : 0).arg(count));
  // The position is never cut short; the bar's buttons leave it its width.
  position_->setMinimumWidth(position_->sizeHint().width());
  position_->setAccessibleName(L10n::localized(QStringLiteral("Step %d of %d"), {qint64(step ? selected_ + 1 : 0), qint64(count)}));
  previous_->setEnabled(selected_ > 0);
  next_->setEnabled(selected_ < count - 1);
  merge_->setEnabled(selected_ < count - 1);
  delete_->setEnabled(step);
  editScreenshot_->setEnabled(step);
  stepTitle_->setEnabled(step);
  notes_->setReadOnly(!step);
  if (!stepTitle_->hasFocus()) stepTitle_->setText(step ? step->title : QString());
  if (!notes_->hasFocus()) notes_->setPlainText(step ? step->note : QString());
  const QString none = QStringLiteral("—");
  appValue_->setText(step ? step->appDescription().value_or(none) : none);
  clickValue_->setText(step ? step->clickDescription() : none);
  if (step) {
    // From the first step's creation, whatever order the steps were put in since.
    const QDateTime first = std::ranges::min(guide_.steps, {}, &TutorialStep::createdAt).createdAt;
    timeValue_->setText(Format::duration(double(first.msecsTo(step->createdAt)) / 1000.0));
  } else {
    timeValue_->setText(none);
  }
  const int redactions = step ? int(step->redactions.size()) : 0;
  redactionCount_->setText(redactions == 0   ? L10n::localized(QStringLiteral("None"))
                           : redactions == 1 ? L10n::localized(QStringLiteral("1 area"))
                                             : L10n::localized(QStringLiteral("%d areas"), {qint64(redactions)}));
  removeRedactions_->setEnabled(redactions > 0);
  redactButton_->setEnabled(step);
  moveMarkerButton_->setEnabled(step);
  const QString chosen = guide_.markerQColor().name();
  for (SwatchButton* swatch : swatches_) swatch->setChosen(swatch->color().name() == chosen);
  refreshModeButtons();
  refreshing_ = false;
}

QString TutorialEditorWindow::statusText() const {
  const QString count = countText(guide_.steps.size());
  // A save that failed is not shown as still under way: the guide waits for the next change, close or quit.
  if (hasUnsavedChanges_ && saveFailed_) return L10n::localized(QStringLiteral("%@ · Not saved"), {count});
  if (hasUnsavedChanges_) return L10n::localized(QStringLiteral("%@ · Saving…"), {count});
  if (lastSaved_) return L10n::localized(QStringLiteral("%@ · Autosaved %@"), {count, Format::time(*lastSaved_)});
  return count;
}

void TutorialEditorWindow::refreshStatus() {
  subtitle_->setText(statusText());
  refreshUndoButtons();
}

void TutorialEditorWindow::refreshUndoButtons() {
  const QString undoText = canUndo() ? L10n::localized(QStringLiteral("Undo %@"), {undoActionName()})
                                     : L10n::localized(QStringLiteral("Undo"));
  const QString redoText = canRedo() ? L10n::localized(QStringLiteral("Redo %@"), {redoActionName()})
                                     : L10n::localized(QStringLiteral("Redo"));
  undoButton_->setEnabled(canUndo());
  redoButton_->setEnabled(canRedo());
  for (const auto& [button, text] : {std::pair{undoButton_, undoText}, std::pair{redoButton_, redoText}}) {
    button->setToolTip(text);
    button->setAccessibleName(text);
  }
}

void TutorialEditorWindow::selectStep(int index) {
  if (index < 0 || index >= int(guide_.steps.size())) return;
  canvas_->setMode(TutorialStepCanvas::Mode::normal);
  selected_ = index;
  refreshing_ = true;
  list_->setCurrentRow(index);
  refreshing_ = false;
  refreshSelectedStep();
}

void TutorialEditorWindow::refreshModeButtons() {
  using Mode = TutorialStepCanvas::Mode;
  const bool redacting = canvas_->mode() == Mode::redact;
  redactButton_->setStyle(redacting ? OBButton::Style::primary : OBButton::Style::secondary);
  redactButton_->setTitle(L10n::localized(redacting ? QStringLiteral("Done Redacting") : QStringLiteral("Redact")));
  redactButton_->setAccessibleDescription(L10n::localized(redacting ? QStringLiteral("On") : QStringLiteral("Off")));
  moveMarkerButton_->setStyle(canvas_->mode() == Mode::placeMarker ? OBButton::Style::primary : OBButton::Style::secondary);
}

}  // namespace pictavo
