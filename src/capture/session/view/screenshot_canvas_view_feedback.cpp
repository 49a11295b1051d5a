// The hover feedback of ScreenshotCanvasView: the model's overlay feedback applied to the selection frame,
// chips, crosshair and loupe.
#include "capture/overlay/views/overlay_chip.h"
#include "capture/overlay/views/overlay_loupe_view.h"
#include "capture/overlay/views/overlay_selection_frame.h"
#include "capture/session/view/overlay_crosshair.h"
#include "capture/session/view/screenshot_canvas_view.h"

namespace pictavo {

namespace {

OverlayChip::Content chipContent(const CanvasChipContent& content) {
  return OverlayChip::Content{content.symbol, content.title, content.detail, content.hint};
}

}  // namespace

void ScreenshotCanvasView::placeChip(OverlayChip* chip, const std::optional<CanvasChip>& shown) {
  if (!shown) {
    chip->hide();
    return;
  }
  chip->setContent(chipContent(shown->content));
  const QRect geometry = widgetRect(shown->frame).toRect();
  if (chip->geometry() != geometry) chip->setGeometry(geometry);
  chip->show();
}

void ScreenshotCanvasView::updateOverlay(bool animated) {
  if (!model_ || width() <= 0) return;
  const auto feedback = model_->overlayFeedback();
  if (!feedback) return;
  std::optional<OverlaySelectionFrame::Shape> shape;
  if (feedback->frame) {
    const CanvasFrameShape& frame = *feedback->frame;
    shape = OverlaySelectionFrame::Shape{widgetRect(frame.rect), frame.isHighlight, frame.radius, frame.handles};
  }
  selectionFrame_->setShape(shape, feedback->dims, animated && isVisible());
  placeChip(windowChip_, feedback->windowChip);
  placeChip(sizeChip_, feedback->sizeChip);
  if (crosshair_->geometry() != rect()) crosshair_->setGeometry(rect());
  crosshair_->update(feedback->crosshair, model_->pixelScale());
  updateLoupe(feedback->loupeOrigin, feedback->loupePixel);
}

void ScreenshotCanvasView::updateLoupe(const std::optional<QPointF>& origin, QPoint pixel) {
  const ScreenshotCanvasModel& m = *model_;
  // Nothing to magnify until the frozen picture is in.
  if (!origin || m.screenImage().isNull() || m.isAwaitingScreenImage()) {
    loupe_->hide();
    return;
  }
  const QSizeF size(OverlayLoupeView::viewSize);
  loupe_->setImage(m.screenImage());
  loupe_->setSample(OverlayLoupeView::Sample{m.mouseLocation(), pixel, double(height()), m.colorFormat(),
                                             m.copiedText()});
  const QPoint topLeft = widgetRect(QRectF(*origin, size)).topLeft().toPoint();
  if (loupe_->pos() != topLeft) loupe_->move(topLeft);
  loupe_->resize(size.toSize());
  loupe_->show();
}

}  // namespace pictavo
