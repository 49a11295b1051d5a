// Drawing of the inspector's canvas: only the part of the viewport asked for, straight from the pictures.
#include "pins/inspector/pixel_inspector_canvas.h"

#include "foundation/theme/theme.h"
#include "foundation/widgets/layout/view_tree.h"

#include <QPainter>
#include <QPaintEvent>
#include <QPainterPath>

#include <cmath>

namespace pictavo {
namespace {

// Whole image pixels that cover `rect` (image coordinates, top-left), cut to the picture.
QRectF inspectorCoveringPixels(const QRectF& rect, QSize image) {
  const double left = std::max(0.0, std::floor(rect.left()));
  const double top = std::max(0.0, std::floor(rect.top()));
  const double right = std::min(double(image.width()), std::ceil(rect.right()));
  const double bottom = std::min(double(image.height()), std::ceil(rect.bottom()));
  if (right <= left || bottom <= top) return {};
  return {QPointF(left, top), QPointF(right, bottom)};
}

}  // namespace

void PixelInspectorCanvas::paintEvent(QPaintEvent* event) {
  QPainter painter(viewport());
  const QRect dirty = event->rect();
  painter.fillRect(dirty, Theme::sunkenBackground().resolve(effectiveAppearance(this)));
  painter.setClipRect(dirty);
  const QRectF area = QRectF(toCanvas(dirty.bottomLeft() + QPointF(0, 1)), toCanvas(dirty.topRight() + QPointF(1, 0)))
                          .normalized();
  drawPicture(painter, area);
  if (hasOverlay()) drawOverlay(painter, area);
  if (magnification_ > 0.01 && 1 / magnification_ < 0.26) drawGrid(painter, area);
  for (const InspectorGuide& guide : guides_) drawGuide(painter, guide);
  if (pendingGuide_) drawGuide(painter, *pendingGuide_);
  for (const InspectorMeasurement& measurement : measurements_)
    drawMeasurement(painter, measurement.measurement, measurement.color);
  if (drawing_)
    drawMeasurement(painter, *drawing_,
                    drawing_->kind() == PixelMeasurement::Kind::box ? InspectorPalette::box() : InspectorPalette::line());
}

// Image pixels (top-left origin) to viewport points.
static QTransform inspectorImageTransform(const QRectF& visible, double m, int imageHeight) {
  const double topRow = imageHeight - visible.bottom();
  return QTransform(m, 0, 0, m, -visible.left() * m, -topRow * m);
}

// The image rectangle (top-left origin) of a canvas rectangle.
static QRectF inspectorImageRect(const QRectF& canvas, int imageHeight) {
  return {QPointF(canvas.left(), imageHeight - canvas.bottom()), canvas.size()};
}

void PixelInspectorCanvas::drawPicture(QPainter& painter, const QRectF& area) const {
  const QRectF pixels = inspectorCoveringPixels(inspectorImageRect(area, cg_.height()), cg_.size());
  if (pixels.isEmpty()) return;
  painter.save();
  // Each pixel a sharp square at any zoom.
  painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
  painter.setTransform(inspectorImageTransform(visibleRect(), magnification_, cg_.height()));
  painter.drawImage(pixels, shown_, pixels);
  painter.restore();
}

void PixelInspectorCanvas::drawOverlay(QPainter& painter, const QRectF& area) const {
  const QRectF placed = overlayRect();
  // Like everything else, the overlay stays within the picture.
  const QRectF target =
      inspectorImageRect(area, cg_.height()).adjusted(-1, -1, 1, 1).intersected(placed).intersected(QRectF(cg_.rect()));
  if (target.isEmpty() || placed.width() <= 0 || placed.height() <= 0) return;
  const double scale = placed.width() / overlay_.width();
  const QRectF source((target.topLeft() - placed.topLeft()) / scale, target.size() / scale);
  painter.save();
  if (overlayDifference_) {
    painter.setCompositionMode(QPainter::CompositionMode_Difference);
  } else {
    painter.setOpacity(overlayOpacity_);
  }
  painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
  painter.setTransform(inspectorImageTransform(visibleRect(), magnification_, cg_.height()));
  painter.drawImage(target, overlay_, source);
  painter.restore();
}

void PixelInspectorCanvas::drawGrid(QPainter& painter, const QRectF& area) const {
  const QRectF cut = area.intersected(bounds());
  if (cut.isEmpty()) return;
  QPainterPath path;
  const QRectF spanned = toViewport(area);
  for (double x = std::floor(cut.left()); x <= std::ceil(cut.right()); ++x) {
    const double at = toViewport(QPointF(x, 0)).x();
    path.moveTo(at, spanned.top());
    path.lineTo(at, spanned.bottom());
  }
  for (double y = std::floor(cut.top()); y <= std::ceil(cut.bottom()); ++y) {
    const double at = toViewport(QPointF(0, y)).y();
    path.moveTo(spanned.left(), at);
    path.lineTo(spanned.right(), at);
  }
  painter.save();
  painter.setPen(QPen(QColor(0, 0, 0, 20), 1));
  painter.drawPath(path);
  painter.restore();
}

void PixelInspectorCanvas::drawGuide(QPainter& painter, const InspectorGuide& guide) const {
  const double point = unit() * magnification_;
  const bool vertical = guide.axis == InspectorGuide::Axis::vertical;
  const QPointF from = toViewport(vertical ? QPointF(guide.position, 0) : QPointF(0, guide.position));
  const QPointF to = toViewport(vertical ? QPointF(guide.position, cg_.height()) : QPointF(cg_.width(), guide.position));
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setPen(QPen(QColor(255, 255, 255, 153), 3 * point, Qt::SolidLine, Qt::FlatCap));
  painter.drawLine(from, to);
  QPen dashed(InspectorPalette::guide(), point, Qt::CustomDashLine, Qt::FlatCap);
  dashed.setDashPattern({4, 3});
  painter.setPen(dashed);
  painter.drawLine(from, to);
  painter.restore();
}

void PixelInspectorCanvas::drawMeasurement(QPainter& painter, const PixelMeasurement& measurement,
                                           const QColor& color) const {
  const double k = unit();
  const QPointF start = measurement.start, end = measurement.end;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, true);
  const auto fill = [&](const QRectF& canvasRect) { painter.fillRect(toViewport(canvasRect), color); };
  switch (measurement.kind()) {
    case PixelMeasurement::Kind::horizontal: {
      const double x0 = std::min(start.x(), end.x()), x1 = std::max(start.x(), end.x()), y = start.y();
      fill(QRectF(x0, y - k, x1 - x0, 2 * k));
      fill(QRectF(x0 - k, y - 9 * k, 2 * k, 18 * k));
      fill(QRectF(x1 - k, y - 9 * k, 2 * k, 18 * k));
      break;
    }
    case PixelMeasurement::Kind::vertical: {
      const double y0 = std::min(start.y(), end.y()), y1 = std::max(start.y(), end.y()), x = start.x();
      fill(QRectF(x - k, y0, 2 * k, y1 - y0));
      fill(QRectF(x - 9 * k, y0 - k, 18 * k, 2 * k));
      fill(QRectF(x - 9 * k, y1 - k, 18 * k, 2 * k));
      break;
    }
    case PixelMeasurement::Kind::box: {
      const QRectF box = toViewport(QRectF(start, end).normalized());
      QColor soft = color;
      soft.setAlphaF(0.08f);
      painter.fillRect(box, soft);
      painter.setPen(QPen(color, 2 * k * magnification_));
      painter.setBrush(Qt::NoBrush);
      painter.drawRect(box);
      break;
    }
  }
  const double point = k * magnification_;
  QFont font = Theme::monoFont(13, Theme::FontWeight::bold);
  const QString label = measurement.label();
  const double textWidth = QFontMetricsF(font).horizontalAdvance(label);
  const QRectF pill = toViewport(labelRect(measurement, textWidth));
  painter.setPen(Qt::NoPen);
  painter.setBrush(color);
  painter.drawRoundedRect(pill, 6 * point, 6 * point);
  if (point < 1) font.setPixelSize(std::max(1, int(std::lround(13 * point))));
  painter.setFont(font);
  painter.setPen(Qt::white);
  painter.drawText(pill.adjusted(8 * point, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, label);
  painter.restore();
}

}  // namespace pictavo
