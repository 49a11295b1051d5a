#include "recording/interface/camera/recording_camera_bubble_view.h"

#include "foundation/l10n/l10n.h"
#include "foundation/theme/theme.h"
#include "foundation/widgets/symbols/symbol_image.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace pictavo {
namespace {

QPainterPath bubbleShape(const QRectF& rect, CameraShape shape) {
  QPainterPath path;
  const double radius = cornerRadiusFraction(shape) * rect.width();
  path.addRoundedRect(rect, radius, radius);
  return path;
}

}  // namespace

RecordingCameraBubbleView::RecordingCameraBubbleView(int side, CameraShape shape)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::BypassWindowManagerHint |
                           Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus | Qt::NoDropShadowWindowHint),
      side_(side),
      shape_(shape) {
  setAttribute(Qt::WA_ShowWithoutActivating);
  setObjectName(QStringLiteral("rec.camera"));
  setAccessibleName(L10n::localized(QStringLiteral("Camera")));
  setFixedSize(side, side);
  setMask(QRegion(bubbleShape(QRectF(0, 0, side, side), shape).toFillPolygon().toPolygon()));
  setCursor(Qt::OpenHandCursor);
}

void RecordingCameraBubbleView::setPicture(const QImage& picture) {
  picture_ = picture;
  update();
}

void RecordingCameraBubbleView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  const QRectF bounds(0, 0, side_, side_);
  const QPainterPath shape = bubbleShape(bounds, shape_);
  painter.fillRect(rect(), QColor(0x2C, 0x2C, 0x2C));
  painter.save();
  painter.setClipPath(shape);
  if (!picture_.isNull()) {
    // Aspect fill from the picture's centre, drawn mirrored.
    const QSizeF source = picture_.size();
    const double scale = std::max(bounds.width() / source.width(), bounds.height() / source.height());
    const QSizeF shown(bounds.width() / scale, bounds.height() / scale);
    const QRectF cut(QPointF((source.width() - shown.width()) / 2, (source.height() - shown.height()) / 2), shown);
    painter.translate(bounds.width(), 0);
    painter.scale(-1, 1);
    painter.drawImage(bounds, picture_, cut);
  } else if (const auto symbol = symbolImage(QStringLiteral("person.crop.circle"), 0.3 * side_,
                                             Theme::FontWeight::regular)) {
    const QSizeF size = symbol->size();
    symbol->draw(painter, QPointF((side_ - size.width()) / 2, (side_ - size.height()) / 2),
                 Theme::hudTextSecondary().resolve());
  }
  painter.restore();
  QPen border(QColor(255, 255, 255, int(0.85 * 255)), 3);
  painter.setPen(border);
  painter.setBrush(Qt::NoBrush);
  // The pen straddles the path: inset by half its width so the whole border stays inside the mask.
  painter.drawPath(bubbleShape(bounds.adjusted(1.5, 1.5, -1.5, -1.5), shape_));
}

void RecordingCameraBubbleView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  dragOffset_ = event->globalPosition().toPoint() - frameGeometry().topLeft();
  setCursor(Qt::ClosedHandCursor);
}

void RecordingCameraBubbleView::mouseMoveEvent(QMouseEvent* event) {
  if (!dragOffset_) return;
  const QPoint to = event->globalPosition().toPoint() - *dragOffset_;
  if (to == pos()) return;
  move(to);
  if (onDragged) onDragged();
}

void RecordingCameraBubbleView::mouseReleaseEvent(QMouseEvent*) {
  dragOffset_.reset();
  setCursor(Qt::OpenHandCursor);
}

}  // namespace pictavo
