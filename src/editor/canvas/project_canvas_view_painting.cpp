// Painting: framing, the visible part of the image from the best level, annotations, and the crop overlay.
#include "annotate/annotation_renderer.h"
#include "annotate/beautify_renderer.h"
#include "editor/canvas/annotation_text_view.h"
#include "editor/canvas/canvas_colors.h"
#include "editor/canvas/project_canvas_view.h"
#include "foundation/format/format.h"
#include "foundation/theme/theme.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace pictavo {

namespace {

QColor themed(const ThemeColor& color) { return QColor(color); }

QPen cosmeticPen(const QColor& color, double width) {
  QPen pen(color, width);
  pen.setJoinStyle(Qt::MiterJoin);
  return pen;
}

}  // namespace

void ProjectCanvasView::paintEvent(QPaintEvent* event) {
  const double m = magnification_;
  QPainter painter(this);
  // View coordinates: points, y up.
  QTransform view;
  view.scale(m, -m);
  view.translate(0, -frameSize_.height());
  painter.setTransform(view);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF dirty = QRectF(viewPoint(event->rect().bottomLeft() + QPoint(0, 1)),
                              viewPoint(event->rect().topRight() + QPoint(1, 0)))
                           .normalized();
  const QRectF shownImage = imageRect();
  QPainterPath clip;
  clip.addRect(shownImage);
  if (auto style = shownStyle()) {
    BeautifyRenderer::drawPreview(painter, *style, QRectF(QPointF(0, 0), frameSize_), shownImage, m);
    const double radius = std::min(0.5 * std::min(shownImage.width(), shownImage.height()), style->cornerRadius);
    clip = QPainterPath();
    clip.addRoundedRect(shownImage, radius, radius);
  }
  painter.save();
  painter.setClipPath(clip);
  painter.translate(imageOffset());
  if (auto window = document_.windowRect()) {
    QPainterPath cut;
    cut.addRoundedRect(window->rect, window->radius, window->radius);
    painter.setClipPath(cut, Qt::IntersectClip);
  }
  // The image: only the part under the dirty rectangle, cut from the smallest level with enough pixels.
  if (const QImage* image = displayImage(m * devicePixelRatioF())) {
    const double grow = std::max(4 / m, 2.0);
    const QSizeF logical = document_.logicalSize;
    const QRectF area = dirty.translated(-imageOffset())
                            .adjusted(-grow, -grow, grow, grow)
                            .intersected(QRectF(QPointF(0, 0), logical));
    if (!area.isEmpty()) {
      const double sx = image->width() / std::max(logical.width(), 1e-9);
      const double sy = image->height() / std::max(logical.height(), 1e-9);
      const QRect pixels = QRectF(area.x() * sx, (logical.height() - area.bottom()) * sy, area.width() * sx,
                                  area.height() * sy)
                               .toAlignedRect()
                               .intersected(image->rect());
      if (!pixels.isEmpty()) {
        const QRectF target(pixels.x() / sx, logical.height() - (pixels.y() + pixels.height()) / sy,
                            pixels.width() / sx, pixels.height() / sy);
        painter.save();
        // Pixel rows run downwards: draw them in a y-down frame over the same rectangle.
        painter.translate(0, target.top() + target.bottom());
        painter.scale(1, -1);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(target, *image, QRectF(pixels));
        painter.restore();
      }
    }
  }
  // Annotations whose grown bounds meet the dirty area (a spotlight dims everything, so it needs all).
  std::vector<AnnotationItem> items;
  items.reserve(document_.annotations.size() + 1);
  const QRectF imageDirty = dirty.translated(-imageOffset());
  bool spotlight = false;
  for (const AnnotationItem& item : document_.annotations)
    if (item.tool == AnnotationTool::spotlight && item.id != editingID_) spotlight = true;
  for (const AnnotationItem& item : document_.annotations) {
    if (editingID_ && item.id == *editingID_) continue;
    if (!spotlight) {
      const double margin = item.tool == AnnotationTool::step ? 40 : 16;
      const QRectF bounds = item.bounds();
      if (!bounds.isNull() && !bounds.adjusted(-margin, -margin, margin, margin).intersects(imageDirty)) continue;
    }
    items.push_back(item);
  }
  if (current_) items.push_back(*current_);
  if (!items.empty()) {
    const RenderAssets assets = currentAssets();
    AnnotationRenderer::draw(painter, items, assets, QRectF(QPointF(0, 0), document_.logicalSize), m);
  }
  painter.restore();
  if (isCropping_) paintCropOverlay(painter);
  if (const auto* box = std::get_if<Drag::TextBox>(&drag_); box && box->box) {
    QPen pen = cosmeticPen(CanvasColors::selection(), 1.5 / m);
    pen.setDashPattern({4 / m / (1.5 / m), 3 / m / (1.5 / m)});
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(imageToView(*box->box));
  }
  if (textEditor_ && !editorFrame_.isEmpty()) {
    painter.setPen(cosmeticPen(CanvasColors::selection(), 1.5 / m));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(editorFrame_.adjusted(-3, -3, 3, 3));
  }
}

void ProjectCanvasView::paintCropOverlay(QPainter& painter) {
  const double m = magnification_;
  const QRectF whole(QPointF(0, 0), document_.logicalSize);
  const QRectF c = document_.crop ? document_.crop->intersected(whole) : whole;
  QPainterPath veil;
  veil.setFillRule(Qt::OddEvenFill);
  veil.addRect(QRectF(QPointF(0, 0), frameSize_));
  veil.addRect(c);
  painter.fillPath(veil, QColor(0, 0, 0, 128));
  painter.setBrush(Qt::NoBrush);
  painter.setPen(cosmeticPen(QColor(255, 255, 255, 115), 1 / m));
  for (int k = 1; k <= 2; ++k) {
    const double x = c.left() + c.width() * k / 3, y = c.top() + c.height() * k / 3;
    painter.drawLine(QPointF(x, c.top()), QPointF(x, c.bottom()));
    painter.drawLine(QPointF(c.left(), y), QPointF(c.right(), y));
  }
  painter.setPen(cosmeticPen(themed(Theme::accent()), 2 / m));
  painter.drawRect(c);
  if (caughtGuides_.x || caughtGuides_.y) {
    QPen pen = cosmeticPen(themed(Theme::hudWarning()), 1 / m);
    pen.setDashPattern({5, 3});
    painter.setPen(pen);
    if (caughtGuides_.x) painter.drawLine(QPointF(*caughtGuides_.x, 0), QPointF(*caughtGuides_.x, whole.height()));
    if (caughtGuides_.y) painter.drawLine(QPointF(0, *caughtGuides_.y), QPointF(whole.width(), *caughtGuides_.y));
  }
  painter.setPen(cosmeticPen(themed(Theme::accent()), 1.5 / m));
  painter.setBrush(Qt::white);
  for (ResizeHandle handle : allResizeHandles) painter.drawRect(ResizeHandles::rect(handle, c, 10 / m));
  // The size label, in base-image pixels, above the crop or inside it at the top.
  const QString text = Format::pixelSize(QSizeF(c.width() * pixelScale_, c.height() * pixelScale_));
  QFont font = Theme::digitsFont(11, Theme::FontWeight::medium);
  const QFontMetricsF metrics(font);
  const double w = metrics.horizontalAdvance(text) / m, h = metrics.height() / m, p = 5 / m;
  QRectF label(c.left(), c.bottom() + 4 / m, w + 2 * p, h + p);
  if (label.bottom() > frameSize_.height()) label = QRectF(c.left() + 4 / m, c.bottom() - (h + p) - 4 / m, w + 2 * p, h + p);
  painter.setPen(Qt::NoPen);
  painter.setBrush(themed(Theme::hudBackground()));
  painter.drawRoundedRect(label, 4 / m, 4 / m);
  painter.save();
  // Text runs y-down: draw it at screen size in a frame anchored at the label's top-left.
  painter.translate(label.left() + p, label.bottom() - 2.5 / m);
  painter.scale(1 / m, -1 / m);
  painter.setFont(font);
  painter.setPen(themed(Theme::hudText()));
  painter.drawText(QPointF(0, metrics.ascent()), text);
  painter.restore();
}

}  // namespace pictavo
