#include "editor/window/editing_canvas.h"

#include "editor/canvas/project_canvas_view.h"

namespace pictavo {

EditingCanvas::EditingCanvas(const CaptureDocument& document) : view_(std::make_unique<ProjectCanvasView>(document)) {
  view_->onChange = [this] { if (onChange) onChange(); };
  view_->onStateChange = [this] { if (onStateChange) onStateChange(); };
  view_->onToolChange = [this](std::optional<AnnotationTool> tool) { if (onToolChange) onToolChange(tool); };
  view_->onSave = [this] { if (onSave) onSave(); };
  view_->onCopy = [this] { if (onCopy) onCopy(); };
}

EditingCanvas::~EditingCanvas() = default;

QWidget* EditingCanvas::view() { return view_.get(); }
QSizeF EditingCanvas::canvasSize() const { return view_->canvasSize(); }
void EditingCanvas::setMagnification(double magnification) { view_->setMagnification(magnification); }
const CaptureDocument& EditingCanvas::document() const { return view_->document(); }
void EditingCanvas::setTitle(const QString& title, bool notify) { view_->setTitle(title, notify); }
void EditingCanvas::finishTextEditing() { view_->finishTextEditing(); }
bool EditingCanvas::isEditingText() const { return view_->isEditingText(); }
std::optional<AnnotationTool> EditingCanvas::tool() const { return view_->tool(); }
void EditingCanvas::setTool(std::optional<AnnotationTool> tool) { view_->setTool(tool); }
bool EditingCanvas::isCropping() const { return view_->isCropping(); }
void EditingCanvas::setCropping(bool cropping) { view_->setCropping(cropping); }
bool EditingCanvas::previewsBeautify() const { return view_->previewsBeautify(); }
void EditingCanvas::setPreviewsBeautify(bool previews) { view_->setPreviewsBeautify(previews); }
void EditingCanvas::selectNothing() { view_->select(std::nullopt); }
bool EditingCanvas::snapsHighlighterToText() const { return view_->snapsHighlighterToText(); }
bool EditingCanvas::canUndo() const { return view_->canUndo(); }
bool EditingCanvas::canRedo() const { return view_->canRedo(); }
void EditingCanvas::undo() { view_->undo(); }
void EditingCanvas::redo() { view_->redo(); }
QImage EditingCanvas::visibleSnapshot() const { return view_->visibleSnapshot().value_or(QImage()); }
bool EditingCanvas::addImage(const QByteArray& data) { return view_->addImage({data}); }
void EditingCanvas::paste() { view_->paste(); }

void EditingCanvas::applyBeautify(const std::optional<BeautifyStyle>& style, bool merge) {
  view_->applyBeautify(style, merge);
}

void EditingCanvas::setWindowShadow(bool shown) { view_->setWindowShadow(shown); }

bool EditingCanvas::autoBalance(const BeautifyStyle& style) { return view_->autoBalance(style); }

void EditingCanvas::stopCoalescing() { view_->stopCoalescing(); }

void EditingCanvas::attachSpokenLabels(const SpokenLabelControllerFactory& factory) { view_->attachSpokenLabels(factory); }

SpokenLabelControl* EditingCanvas::spokenLabels() const { return view_->spokenLabels(); }

bool EditingCanvas::waitForLabels(const std::function<void()>& then) { return view_->waitForLabels(then); }

}  // namespace pictavo
