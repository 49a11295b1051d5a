// Chrome contents of ScreenshotCanvasModel: hints, the size text and applying a size preset.
#include "capture/session/model/capture_options.h"
#include "capture/session/model/screenshot_canvas_model.h"
#include "capture/session/model/selection_preset_settings.h"
#include "foundation/format/format.h"

#include <cmath>

namespace pictavo {

QList<CanvasHintItem> ScreenshotCanvasModel::hints() const {
  CanvasHintState state;
  state.editingText = isEditingText();
  state.insertsImage = insertsImage_;
  state.isSelectionLocked = isSelectionLocked_;
  state.mode = mode_;
  state.autoBeautifies =
      settings_.shouldAutoBeautify(std::optional(selectedWindow_ ? CaptureKind::window : CaptureKind::area));
  state.highlighterSnapsToText = chrome_.toolbar && chrome_.toolbar->selectedTool() == AnnotationTool::highlighter &&
                                 chrome_.toolbar->style().snapsToText;
  const CaptureOptions options(settings_);
  state.copyTextAtOnce = options.copyTextAtOnce();
  state.captureOnRelease = options.captureOnRelease();
  state.picksWindows = picksWindows_;
  return canvasHints(state);
}

QString ScreenshotCanvasModel::sizeText(const QRectF& rect) const {
  return Format::pixelSize(std::llround(rect.width() * pixelScale_), std::llround(rect.height() * pixelScale_));
}

void ScreenshotCanvasModel::applyPreset(const SelectionPreset& preset) {
  if (chrome_.menus) chrome_.menus->closeSizeMenu();
  addCustomSelectionSize(settings_, preset);
  selectionPreset_ = preset;
  if (chrome_.modeBar) chrome_.modeBar->setSizePreset(preset.storedValue());
  pictavo::setSelectionPreset(settings_, preset);
  if (isSelectionLocked_ && mode_ == CaptureMode::area && !preset.isFree()) {
    const QRectF old = selectionRect_;
    selectionRect_ = snapped(preset.apply(old, bounds()));
    if (selectionRect_ != old) {
      selectedWindow_.reset();
      if (!annotations_.empty() && chrome_.refresh) chrome_.refresh->invalidateSelectionChange(old, selectionRect_);
    }
  }
  if (chrome_.refresh) chrome_.refresh->updateChrome(false);
}

}  // namespace pictavo
