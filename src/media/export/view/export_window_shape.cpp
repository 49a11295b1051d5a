#include "media/export/view/export_window_shape.h"

#include "platform/x11/compositing_manager.h"

#include <QPainterPath>
#include <QRegion>
#include <QWidget>

namespace pictavo {

void ExportWindowShape::roundTo(QWidget* window, double radius) {
  if (!window) return;
  // Off X11 the desktop composites: the rounded drawing shows as it is.
  if (x11::compositingManagerRuns().value_or(true)) return window->clearMask();
  QPainterPath outline;
  outline.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(window->size())), radius, radius);
  window->setMask(QRegion(outline.toFillPolygon().toPolygon()));
}

}  // namespace pictavo
