#include "editor/window/project_editor_controller.h"

#include "editor/window/editor_colors.h"
#include "editor/window/editor_scroll_view.h"
#include "editor/window/editor_status.h"
#include "editor/window/editor_window.h"
#include "editor/window/editor_zoom.h"
#include "foundation/widgets/buttons/ob_button.h"
#include "foundation/widgets/label/label.h"
#include "foundation/widgets/layout/view_tree.h"
#include "foundation/widgets/motion/animations.h"
#include "foundation/widgets/surfaces/card_view.h"

#include <QFontMetricsF>
#include <QLineEdit>

#include <cmath>

namespace pictavo {

double ProjectEditorController::zoom() const { return views_.scroll->magnification(); }

void ProjectEditorController::setZoom(double magnification) {
  views_.scroll->setMagnification(EditorZoom::clamp(magnification));
  updateZoomLabel();
  canvas_->view()->update();
}

void ProjectEditorController::fitToWindow() {
  const QSizeF view = views_.scroll->size();
  if (const std::optional<double> zoom = EditorZoom::fit(view, views_.scroll->documentSize())) setZoom(*zoom);
}

void ProjectEditorController::stepZoomIn() {
  fitsToWindow_ = false;
  setZoom(EditorZoom::stepIn(zoom()));
}

void ProjectEditorController::stepZoomOut() {
  fitsToWindow_ = false;
  setZoom(EditorZoom::stepOut(zoom()));
}

void ProjectEditorController::zoomActualSize() {
  fitsToWindow_ = false;
  setZoom(1);
}

void ProjectEditorController::zoomFit() {
  fitsToWindow_ = true;
  fitToWindow();
}

void ProjectEditorController::zoomKey(EditorZoomKey key) {
  switch (key) {
    case EditorZoomKey::zoomIn: return stepZoomIn();
    case EditorZoomKey::zoomOut: return stepZoomOut();
    case EditorZoomKey::actualSize: return zoomActualSize();
    case EditorZoomKey::fit: return zoomFit();
  }
}

void ProjectEditorController::updateZoomLabel() {
  views_.zoomLabel->setText(EditorZoom::label(zoom()));
}

void ProjectEditorController::refreshStatus() {
  const CaptureDocument& doc = document();
  views_.sizeLabel->setText(EditorStatus::sizeText(doc.outputPixelSize(), doc.pixelScale()));
  views_.countLabel->setText(EditorStatus::countText(static_cast<std::int64_t>(doc.annotations.size())));
  views_.statusDot->setFillColor(isDirty() ? EditorColors::unsaved() : Theme::success());
  const EditorStatus::State state = EditorStatus::state(isDirty(), save_.savingVersion(), save_.changeVersion());
  views_.statusLabel->setText(EditorStatus::text(state));
  views_.statusLabel->setColor(state == EditorStatus::State::unsaved  ? Theme::warningText()
                               : state == EditorStatus::State::saving ? Theme::textSecondary()
                                                                      : Theme::successText());
  views_.saveButton->setEnabled(state != EditorStatus::State::saving);
  views_.dirtyDot->setVisible(isDirty());
  // "[*]" shows the unsaved mark in the window manager's title.
  window_->setWindowTitle(doc.title + QStringLiteral("[*]"));
  if (!views_.titleField->hasFocus()) views_.titleField->setText(doc.title);
  const QFontMetricsF metrics(Theme::font(13, Theme::FontWeight::semibold));
  views_.titleField->setFixedWidth(
      EditorStatus::titleWidth(static_cast<int>(std::ceil(metrics.horizontalAdvance(doc.title)))));
  refreshHint();
}

void ProjectEditorController::refreshHint() {
  if (!views_.hintLabel) return;
  const CaptureDocument& doc = document();
  EditorStatus::HintInput input;
  input.beautifyTab = inspectorTab_ == EditorInspectorTab::beautify;
  input.backgroundEnabled = doc.beautify && doc.beautify->enabled;
  input.outputPixelSize = doc.outputPixelSize();
  input.editingText = canvas_->isEditingText();
  input.cropping = canvas_->isCropping();
  input.tool = canvas_->tool();
  input.snapsHighlighterToText = canvas_->snapsHighlighterToText();
  const QString hint = EditorStatus::hint(input);
  if (hint == views_.hintLabel->text()) return;
  crossFade(views_.hintLabel, 0.16);
  views_.hintLabel->setText(hint);
  if (views_.canvasArea) placeCanvasOverlays();
}

}  // namespace pictavo
