#include "annotate/soft_shadow.h"

#include "annotate/gaussian_blur.h"

#include <QPainter>

#include <cmath>

namespace pictavo {

void drawSoftShadow(QPainter& painter, const QPainterPath& shape, const QColor& color, double offsetDevice,
                    double blurDevice) {
  const QTransform world = painter.worldTransform();
  const QPainterPath deviceShape = world.map(shape);
  const double margin = std::ceil(std::max(blurDevice, 0.0) * 1.5) + 2;
  QRect area = deviceShape.boundingRect().toAlignedRect().adjusted(-margin, -margin, margin, margin);
  if (painter.device()) {
    // Only the part that can reach the output matters.
    const QRect device(0, 0, painter.device()->width(), painter.device()->height());
    area = area.intersected(device.adjusted(-margin, -int(std::abs(offsetDevice)) - margin, margin, margin));
  }
  if (area.isEmpty() || qint64(area.width()) * area.height() > 200'000'000) return;
  QImage mask(area.size(), QImage::Format_RGBA8888_Premultiplied);
  mask.fill(Qt::transparent);
  {
    QPainter p(&mask);
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(-area.topLeft());
    p.fillPath(deviceShape, color);
  }
  GaussianBlur::apply(mask, blurDevice / 2);
  painter.save();
  painter.resetTransform();
  painter.drawImage(QPointF(area.left(), area.top() + offsetDevice), mask);
  painter.restore();
}

}  // namespace pictavo
