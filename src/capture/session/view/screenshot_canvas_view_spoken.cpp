#include "capture/overlay/toolbar/overlay_toolbar_view.h"
#include "capture/session/view/screenshot_canvas_view.h"

namespace pictavo {

void ScreenshotCanvasView::attachSpokenLabels(const SpokenLabelControllerFactory& factory) {
  if (!factory || spokenLabels_) return;
  spokenLabelFactory_ = factory;
}

void ScreenshotCanvasView::makeSpokenLabels() {
  if (spokenLabels_ || !spokenLabelFactory_) return;
  spokenLabels_ = std::exchange(spokenLabelFactory_, {})(*this);
  if (!spokenLabels_) return;
  spokenLabels_->setOnAvailabilityChange([this](SpokenLabelAvailability availability) {
    if (toolbar_->spokenLabels()) toolbar_->setSpokenLabels(availability);
    updateChrome(false);
  });
}

bool ScreenshotCanvasView::waitForLabels(std::function<void()> then) {
  return spokenLabels_ && spokenLabels_->waitForLabels(std::move(then));
}

void ScreenshotCanvasView::setShapeFinishedHandler(std::function<void(const AnnotationItem&)> handler) {
  model_->setOnShapeFinished(std::move(handler));
}

std::vector<AnnotationItem> ScreenshotCanvasView::spokenLabelAnnotations() const {
  std::vector<AnnotationItem> items;
  const auto& annotations = model_->annotations();
  for (std::size_t i = 0; i < annotations.count(); ++i) items.push_back(annotations.at(i));
  return items;
}

QRectF ScreenshotCanvasView::labelBounds() const { return model_->selectionRect(); }

// The overlay lies over this widget, whose y runs down.
QRectF ScreenshotCanvasView::viewRect(const QRectF& canvasRect) const { return widgetRect(canvasRect); }

TextStyle ScreenshotCanvasView::labelTextStyle() const { return style().textStyle; }

bool ScreenshotCanvasView::editsText() const { return model_->isEditingText(); }

void ScreenshotCanvasView::addSpokenLabel(const AnnotationItem& label) { model_->insertSpokenLabel(label); }

std::vector<QRectF> ScreenshotCanvasView::reservedRects() const {
  if (toolbar_->isHidden()) return {};
  return {QRectF(toolbar_->geometry())};
}

std::optional<AnnotationTool> ScreenshotCanvasView::spokenLabelTool() const { return model_->spokenLabelTool(); }

}  // namespace pictavo
