// What ScreenshotCanvasView paints: the frozen screen's dirty part, the pointer picture, the annotations
// clipped to the target, the selected annotation's outline and the text box being dragged.
#include "annotate/annotation_renderer.h"
#include "capture/store/step_timeline.h"
#include "capture/session/view/screenshot_canvas_view.h"
#include "foundation/theme/theme.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>

namespace pictavo {

void ScreenshotCanvasView::paintEvent(QPaintEvent* event) {
  const ScreenshotCanvasModel& m = *model_;
  const bool awaiting = m.isAwaitingScreenImage();
  CaptureLatency::mark(awaiting ? "draw.early" : "draw.frozen");
  syncPreviewAssets();
  QPainter painter(this);
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  const QRect dirty = event->rect();
  const QImage& image = m.screenImage();
  if (awaiting || image.isNull()) {
    painter.fillRect(dirty, Qt::transparent);
  } else {
    // Only the dirty part, pixel for pixel when the picture has the widget's device size.
    const double scale = image.width() / std::max(1.0, double(width()));
    const QRectF source(dirty.x() * scale, dirty.y() * scale, dirty.width() * scale, dirty.height() * scale);
    painter.drawImage(QRectF(dirty), image, source);
  }
  painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
  painter.setRenderHint(QPainter::Antialiasing);
  // From here on the painter speaks the model's y-up points.
  painter.translate(0, height());
  painter.scale(1, -1);
  const auto& snapshot = m.cursorSnapshot();
  if (settings_.showCursor() && snapshot && !(m.isLive() && awaiting)) {
    const QRectF frame = snapshot->frame;
    painter.save();
    painter.translate(frame.x(), frame.y() + frame.height());
    painter.scale(1, -1);
    painter.drawImage(QRectF(QPointF(0, 0), frame.size()), snapshot->image);
    painter.restore();
  }
  const QRectF target = m.targetRect();
  if (!(target.width() > 1 && target.height() > 1)) return;
  paintAnnotations(painter, target);
  paintSelectedAnnotationOutline(painter);
  paintTextBox(painter);
}

void ScreenshotCanvasView::paintAnnotations(QPainter& painter, const QRectF& target) {
  const ScreenshotCanvasModel& m = *model_;
  std::vector<AnnotationItem> items = m.annotations().values();
  if (const auto& current = m.currentAnnotation()) items.push_back(*current);
  if (items.empty()) return;
  painter.save();
  painter.setClipRect(target);
  const auto needs = PreviewRenderAssets::needs(items, toolbar_ ? selectedTool() : std::nullopt, strength());
  const RenderAssets assets = previewAssets_.request(needs);
  AnnotationRenderer::draw(painter, items, assets, m.bounds(), 1);
  painter.restore();
}

void ScreenshotCanvasView::paintSelectedAnnotationOutline(QPainter& painter) {
  const ScreenshotCanvasModel& m = *model_;
  if (!m.isSelectionLocked() || selectedTool() || !m.selectedAnnotationID()) return;
  const auto& values = m.annotations().values();
  const auto it = std::find_if(values.begin(), values.end(),
                               [&](const AnnotationItem& item) { return item.id == *m.selectedAnnotationID(); });
  if (it == values.end()) return;
  QPainterPath path;
  path.addRoundedRect(it->bounds().adjusted(-2, -2, 2, 2), 3, 3);
  painter.save();
  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(QColor::fromRgbF(0, 0, 0, 0.5f), 1.5));
  painter.drawPath(path);
  QPen dashed(Qt::white, 1.5);
  dashed.setDashPattern({5 / 1.5, 4 / 1.5});
  painter.setPen(dashed);
  painter.drawPath(path);
  painter.restore();
}

void ScreenshotCanvasView::paintTextBox(QPainter& painter) {
  const auto* text = std::get_if<CanvasDrag::CreatingText>(&model_->dragMode());
  if (!text || !text->box) return;
  QPainterPath path;
  path.addRoundedRect(*text->box, 4, 4);
  QPen dashed(QColor(Theme::accent()), 1);
  dashed.setDashPattern({4, 3});
  painter.save();
  painter.setBrush(Qt::NoBrush);
  painter.setPen(dashed);
  painter.drawPath(path);
  painter.restore();
}

}  // namespace pictavo
