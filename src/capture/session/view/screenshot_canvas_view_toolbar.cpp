// The annotation tool bar seen from both sides: the model's CanvasToolbar over the bar's fields, and the
// bar's delegate forwarding every press to the model.
#include "capture/overlay/hud/overlay_hud_bar.h"
#include "capture/overlay/toolbar/overlay_toolbar_view.h"
#include "capture/overlay/views/overlay_tooltip_view.h"
#include "capture/session/model/toolbar_placement.h"
#include "capture/session/view/screenshot_canvas_view.h"

namespace pictavo {

namespace {

template <typename E>
E optionValue(const OverlayToolbarOption& option) {
  return enumFromRaw<E>(option.value).value_or(E{});
}

ToolbarOption modelOption(const OverlayToolbarOption& option) {
  using Kind = OverlayToolbarOption::Kind;
  switch (option.kind) {
    case Kind::fill: return optionValue<FillStyle>(option);
    case Kind::arrow: return optionValue<ArrowStyle>(option);
    case Kind::text: return optionValue<TextStyle>(option);
    case Kind::step: return optionValue<StepStyle>(option);
    case Kind::mosaic: return optionValue<MosaicShape>(option);
    case Kind::spotlight: return optionValue<SpotlightShape>(option);
    case Kind::snapToText: return SnapToText{};
    case Kind::strength: return optionValue<RedactionStrength>(option);
  }
  return SnapToText{};
}

}  // namespace

// CanvasToolbar.

std::optional<AnnotationTool> ScreenshotCanvasView::selectedTool() const { return toolbar_->selectedTool(); }

void ScreenshotCanvasView::setUndoState(bool canUndo, bool canRedo) {
  toolbar_->setCanUndo(canUndo);
  toolbar_->setCanRedo(canRedo);
}

std::optional<AnnotationTool> ScreenshotCanvasView::styleTool() const { return toolbar_->styleTool(); }

bool ScreenshotCanvasView::showsSizes() const { return toolbar_->showsSizes(); }

bool ScreenshotCanvasView::showsStrength() const { return toolbar_->showsStrength(); }

void ScreenshotCanvasView::setSelectedTool(std::optional<AnnotationTool> tool) {
  toolbar_->setSelectedTool(tool);
  // The bar reports its own presses; a tool chosen by key reaches the model the same way.
  model_->toolbarDidSelectTool(tool);
}

void ScreenshotCanvasView::setSelectedColor(const QColor& color) { toolbar_->setSelectedColor(color); }

StrokeSize ScreenshotCanvasView::selectedSize() const { return toolbar_->selectedSize(); }

void ScreenshotCanvasView::setSelectedSize(StrokeSize size) { toolbar_->setSelectedSize(size); }

RedactionStrength ScreenshotCanvasView::strength() const { return toolbar_->strength(); }

void ScreenshotCanvasView::setStrength(RedactionStrength strength) { toolbar_->setStrength(strength); }

ToolbarStyle ScreenshotCanvasView::style() const {
  ToolbarStyle style;
  style.color = toolbar_->selectedColor();
  style.size = toolbar_->selectedSize();
  style.fill = toolbar_->fill();
  style.arrowStyle = toolbar_->arrowStyle();
  style.textStyle = toolbar_->textStyle();
  style.stepStyle = toolbar_->stepStyle();
  style.mosaicShape = toolbar_->selectedMosaicShape();
  style.spotlightShape = toolbar_->spotlightShape();
  style.strength = toolbar_->strength();
  style.snapsToText = toolbar_->snapsToText();
  return style;
}

void ScreenshotCanvasView::setStyleTool(std::optional<AnnotationTool> tool, const std::optional<ToolbarStyle>& values) {
  if (values) {
    toolbar_->setSelectedColor(values->color);
    toolbar_->setSelectedSize(values->size);
    toolbar_->setFill(values->fill);
    toolbar_->setArrowStyle(values->arrowStyle);
    toolbar_->setTextStyle(values->textStyle);
    toolbar_->setStepStyle(values->stepStyle);
    toolbar_->setSelectedMosaicShape(values->mosaicShape);
    toolbar_->setSpotlightShape(values->spotlightShape);
    toolbar_->setStrength(values->strength);
    toolbar_->setSnapsToText(values->snapsToText);
  }
  toolbar_->setStyleTool(tool);
}

// OverlayToolbarDelegate.

void ScreenshotCanvasView::toolbarDidSelectTool(std::optional<AnnotationTool> tool) {
  model_->toolbarDidSelectTool(tool);
  setFocus();
}

void ScreenshotCanvasView::toolbarDidSelectSize(StrokeSize size) { model_->toolbarDidSelectSize(size); }

void ScreenshotCanvasView::toolbarDidSelectColor(const QColor& color) { model_->toolbarDidSelectColor(color); }

void ScreenshotCanvasView::toolbarDidSelectOption(const OverlayToolbarOption& option) {
  model_->toolbarDidSelectOption(modelOption(option));
}

void ScreenshotCanvasView::toolbarDidUndo() { model_->toolbarDidUndo(); }
void ScreenshotCanvasView::toolbarDidRedo() { model_->toolbarDidRedo(); }
void ScreenshotCanvasView::toolbarDidRecognizeText() { model_->toolbarDidRecognizeText(); }
void ScreenshotCanvasView::toolbarDidPin() { model_->toolbarDidPin(); }
void ScreenshotCanvasView::toolbarDidBeautify() { model_->toolbarDidBeautify(); }
void ScreenshotCanvasView::toolbarDidSave() { model_->toolbarDidSave(); }
void ScreenshotCanvasView::toolbarDidCancel() { model_->toolbarDidCancel(); }
void ScreenshotCanvasView::toolbarDidFinish(bool shift) {
  model_->toolbarDidFinish(shift ? CanvasModifier::shift : std::uint64_t(0));
}

void ScreenshotCanvasView::toolbarDidHover(const std::optional<QRectF>& rect, const QString& label,
                                           const std::optional<QString>& shortcut) {
  if (!rect || toolbar_->isHidden()) {
    tooltip_->hide();
    return;
  }
  tooltip_->show(label, shortcut);
  const QRectF mainBar = canvasRect(QRectF(toolbar_->mainBar()->geometry()).translated(toolbar_->pos()));
  const QSizeF size(tooltip_->size());
  const QPointF origin = ToolbarPlacement::tooltipOrigin(model_->bounds(), mainBar, rect->x() + toolbar_->x(), size,
                                                         toolbar_->styleBarAbove());
  tooltip_->move(widgetRect(QRectF(origin, size)).topLeft().toPoint());
  tooltip_->raise();
}

void ScreenshotCanvasView::toolbarDidToggleSpokenLabels() {
  if (spokenLabels_) spokenLabels_->toggle();
}

}  // namespace pictavo
