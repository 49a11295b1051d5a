// Construction, mode fields and the undo history of the editor canvas.
#include "editor/canvas/project_canvas_view.h"

#include "annotate/annotation_tool_style.h"
#include "editor/canvas/annotation_text_view.h"
#include "editor/canvas/editor_selection_overlay.h"
#include "foundation/l10n/l10n.h"
#include "foundation/widgets/accessibility/accessible_element.h"
#include "foundation/settings/app_settings.h"
#include "foundation/theme/color_code.h"
#include "platform/sound/alert_sound.h"

#include <QApplication>
#include <QClipboard>

namespace pictavo {

namespace {
constexpr int undoLevels = 200;
constexpr int coalesceMilliseconds = 600;
}  // namespace

ProjectCanvasView::ProjectCanvasView(CaptureDocument document, QWidget* parent)
    : QWidget(parent), document_(std::move(document)), settings_(&AppSettings::shared()) {
  color_ = settings_->annotationColor();
  strokeSize_ = settings_->annotationSize<StrokeSize>();
  snapsHighlighterToText_ = settings_->highlighterSnapsToText();
  base_ = document_.decodeBaseImage();
  display_ = base_;
  pixelScale_ = base_ ? base_->width() / std::max(document_.logicalSize.width(), 1.0) : 1;
  history_.setLevelsOfUndo(undoLevels);
  setObjectName(QStringLiteral("editor.canvas"));
  setAccessibleName(L10n::localized(QStringLiteral("Screenshot being edited")));
  setAccessibleRole(this, QAccessible::Graphic);
  setFocusPolicy(Qt::StrongFocus);
  setAcceptDrops(true);
  setMouseTracking(false);
  selectionOverlay_ = new EditorSelectionOverlay(this);
  selectionOverlay_->hide();
  beep = [] { platform::alertSound(); };
  clipboardData = [] { return QApplication::clipboard()->mimeData(); };
  relayout();
  std::weak_ptr<bool> alive = alive_;
  previewAssets_.onChange = [this, alive] {
    if (alive.lock()) redrawAll();
  };
  prepareDisplay();
}

ProjectCanvasView::~ProjectCanvasView() {
  // Results still on the decode queue find the canvas gone and install nothing.
  *alive_ = false;
  if (displayOperation_) *displayOperation_ = true;
}

void ProjectCanvasView::setMagnification(double magnification) {
  if (!(magnification > 0) || magnification == magnification_) return;
  magnification_ = magnification;
  frameSize_ = QSizeF();
  relayout();
}

std::optional<int> ProjectCanvasView::indexOf(const QUuid& id) const {
  for (std::size_t i = 0; i < document_.annotations.size(); ++i)
    if (document_.annotations[i].id == id) return int(i);
  return std::nullopt;
}

// Mode fields.

void ProjectCanvasView::assignTool(std::optional<AnnotationTool> tool) {
  finishTextEditing();
  tool_ = tool;
  if (tool) {
    setSelectedID(std::nullopt);
    if (isCropping_) setCropping(false);
  }
  requestPreviews();
  if (onToolChange) onToolChange(tool_);
  if (onStateChange) onStateChange();
}

void ProjectCanvasView::setTool(std::optional<AnnotationTool> tool) {
  if (tool) {
    const AnnotationToolStyle style = AnnotationToolStyleTable::remembered(*settings_, *tool);
    std::optional<QColor> remembered = style.color ? ColorCode::parse(*style.color) : std::nullopt;
    color_ = remembered.value_or(settings_->annotationColor());
    strokeSize_ = style.size.value_or(settings_->annotationSize<StrokeSize>());
    fontSize_ = style.fontSize;
    fill_ = style.fill.value_or(FillStyle::none);
    arrowStyle_ = style.arrowStyle.value_or(ArrowStyle::tapered);
    textStyle_ = style.textStyle.value_or(TextStyle::plain);
    stepStyle_ = style.stepStyle.value_or(StepStyle::numbers);
    mosaicShape_ = style.mosaicShape.value_or(MosaicShape::rectangle);
    spotlightShape_ = style.spotlightShape.value_or(SpotlightShape::rectangle);
    strength_ = style.strength.value_or(RedactionStrength::medium);
  }
  assignTool(tool);
}

void ProjectCanvasView::setCropping(bool cropping) {
  if (cropping == isCropping_) return;
  finishTextEditing();
  isCropping_ = cropping;
  if (cropping) {
    setSelectedID(std::nullopt);
    if (tool_) assignTool(std::nullopt);
  }
  relayout();
  if (onStateChange) onStateChange();
}

void ProjectCanvasView::setPreviewsBeautify(bool previews) {
  previewsBeautify_ = previews;
  relayout();
}

void ProjectCanvasView::setSnapsHighlighterToText(bool snaps) {
  if (snaps == snapsHighlighterToText_) return;
  snapsHighlighterToText_ = snaps;
  if (onStateChange) onStateChange();
}

void ProjectCanvasView::setSelectedID(std::optional<QUuid> id) {
  if (id == selectedID_) return;
  selectedID_ = id;
  updateSelectionOverlay();
  if (onStateChange) onStateChange();
}

void ProjectCanvasView::select(std::optional<QUuid> id) {
  finishTextEditing();
  if (id) {
    if (tool_) assignTool(std::nullopt);
    if (isCropping_) setCropping(false);
  }
  setSelectedID(id);
}

std::optional<AnnotationItem> ProjectCanvasView::selectedItem() const {
  if (!selectedID_) return std::nullopt;
  if (auto index = indexOf(*selectedID_)) return document_.annotations[*index];
  return std::nullopt;
}

void ProjectCanvasView::requestPreviews() { currentAssets(); }

RenderAssets ProjectCanvasView::currentAssets() {
  // The shape being drawn joins the document's needs; the document's annotations are not copied for it.
  PreviewRenderAssets::Needs needs = PreviewRenderAssets::needs(document_.annotations, tool_, strength_);
  PreviewRenderAssets::BlurItems blurs = PreviewRenderAssets::blurItems(document_.annotations);
  if (current_) {
    needs.merge(PreviewRenderAssets::needs({*current_}, tool_, strength_));
    for (auto& [strength, rects] : PreviewRenderAssets::blurItems({*current_})) {
      std::vector<QRectF>& into = blurs[strength];
      into.insert(into.end(), rects.begin(), rects.end());
    }
  }
  return previewAssets_.assets(needs, blurs);
}

// Undo history.

void ProjectCanvasView::startCoalescing() {
  coalescing_ = true;
  coalesceTimer_.cancel();
  std::weak_ptr<bool> alive = alive_;
  coalesceTimer_ = MainTimers::shared().schedule(std::chrono::milliseconds(coalesceMilliseconds), [this, alive] {
    if (alive.lock()) stopCoalescing();
  });
}

void ProjectCanvasView::stopCoalescing() {
  coalesceTimer_.cancel();
  coalescing_ = false;
}

void ProjectCanvasView::recordEdit(const EditState& before, const QString& actionName,
                                   const std::optional<std::vector<AnnotationItem>>& changed) {
  stopCoalescing();
  history_.beginUndoGrouping();
  std::weak_ptr<bool> alive = alive_;
  history_.registerUndo([this, alive, before] {
    if (alive.lock()) restore(before);
  });
  history_.setActionName(actionName);
  history_.endUndoGrouping();
  relayout(changed);
  if (onChange) onChange();
}

void ProjectCanvasView::restore(const EditState& state) {
  stopCoalescing();
  if (pendingGrowth_) *pendingGrowth_ = true;
  const EditState inverse = snapshot();
  std::weak_ptr<bool> alive = alive_;
  history_.registerUndo([this, alive, inverse] {
    if (alive.lock()) restore(inverse);
  });
  document_.annotations = state.annotations;
  document_.crop = state.crop;
  document_.beautify = state.beautify;
  document_.outputScale = state.outputScale;
  document_.windowShadow = state.windowShadow;
  if (state.revision != baseRevision_) {
    document_.basePNG = state.basePNG;
    document_.logicalSize = state.logicalSize;
    baseRevision_ = state.revision;
    reloadBaseImage();
  }
  if (selectedID_ && !indexOf(*selectedID_)) setSelectedID(std::nullopt);
  relayout();
  if (onChange) onChange();
}

void ProjectCanvasView::undo() {
  if (textEditor_) {
    if (textEditor_->document()->isUndoAvailable()) {
      textEditor_->document()->undo();
      setEditingText(textEditor_->toPlainText());
    } else {
      finishTextEditing();
    }
    return;
  }
  history_.undo();
}

void ProjectCanvasView::redo() {
  if (textEditor_) {
    if (textEditor_->document()->isRedoAvailable()) {
      textEditor_->document()->redo();
      setEditingText(textEditor_->toPlainText());
    }
    return;
  }
  history_.redo();
}

bool ProjectCanvasView::canUndo() const { return textEditor_ != nullptr || history_.canUndo(); }

bool ProjectCanvasView::canRedo() const {
  if (textEditor_) return textEditor_->document()->isRedoAvailable();
  return history_.canRedo();
}

void ProjectCanvasView::bumpRevision() {
  revisions_ += 1;
  baseRevision_ = revisions_;
}

void ProjectCanvasView::playBeep() {
  if (beep) beep();
}

}  // namespace pictavo
