#include "capture/delivery/quickpanel/quick_capture_drag.h"

#include <QDrag>
#include <QMimeData>
#include <QPainter>
#include <QPixmap>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace pictavo::QuickCaptureDrag {

bool movedBeyond(QPointF press, QPointF now, double distance) {
  return std::hypot(now.x() - press.x(), now.y() - press.y()) > distance;
}

QSizeF imageSize(QSizeF image, QSizeF viewBounds) {
  QSizeF size = image.width() > 0 ? image : viewBounds;
  const double longer = std::max(size.width(), size.height());
  if (longer > 1 && 220 / longer < 1) size *= 220 / longer;
  return QSizeF(std::max(size.width(), 24.0), std::max(size.height(), 24.0));
}

bool begin(QWidget* from, std::unique_ptr<QMimeData> writer, const std::optional<QImage>& image) {
  if (!from || !writer) return false;
  const QImage shown = image ? *image : QImage();
  const QSizeF size = imageSize(shown.isNull() ? QSizeF() : shown.deviceIndependentSize(), QSizeF(from->size()));
  const qreal ratio = from->devicePixelRatioF();
  QPixmap picture((size * ratio).toSize());
  picture.setDevicePixelRatio(ratio);
  picture.fill(Qt::transparent);
  if (!shown.isNull()) {
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(QPointF(), size), shown);
  }
  auto* dragging = new QDrag(from);
  dragging->setMimeData(writer.release());
  dragging->setPixmap(picture);
  // Centred on the pointer.
  dragging->setHotSpot(QPoint(int(size.width() / 2), int(size.height() / 2)));
  return dragging->exec(Qt::CopyAction, Qt::CopyAction) == Qt::CopyAction;
}

}  // namespace pictavo::QuickCaptureDrag
