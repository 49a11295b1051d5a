#include "capture/session/model/capture_selection.h"

#include <QColorSpace>
#include <QPainter>

#include <algorithm>

namespace pictavo {

std::optional<QImage> compositeCursor(const QImage& image, const CursorSnapshot& cursor, const QRectF& area) {
  if (image.isNull()) return std::nullopt;
  const double scale = image.width() / std::max(area.width(), 1.0);
  QImage result = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  if (result.isNull()) return std::nullopt;
  result.setColorSpace(image.colorSpace().isValid() ? image.colorSpace() : QColorSpace(QColorSpace::SRgb));
  const QRectF frame((cursor.frame.x() - area.x()) * scale, (cursor.frame.y() - area.y()) * scale,
                     cursor.frame.width() * scale, cursor.frame.height() * scale);
  QPainter painter(&result);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  // The frame counts y upwards from the image's bottom edge.
  painter.drawImage(QRectF(frame.x(), result.height() - frame.y() - frame.height(), frame.width(), frame.height()),
                    cursor.image);
  painter.end();
  return result;
}

}  // namespace pictavo
