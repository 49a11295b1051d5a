#include "capture/delivery/quickpanel/quick_capture_drag.h"

#include "capture/delivery/quick_drag.h"

#include <QMimeData>
#include <QPixmap>
#include <QWidget>

#include <cmath>

namespace pictavo::QuickCaptureDrag {

bool movedBeyond(QPointF press, QPointF now, double distance) {
  return std::hypot(now.x() - press.x(), now.y() - press.y()) > distance;
}

bool begin(QWidget* from, std::unique_ptr<QMimeData> writer, const std::optional<QImage>& image) {
  if (!from || !writer) return false;
  return QuickDrag::drag(from, std::move(writer),
                         QuickDrag::dragPicture(image.value_or(QImage()), QSizeF(from->size()), from->devicePixelRatioF()));
}

}  // namespace pictavo::QuickCaptureDrag
