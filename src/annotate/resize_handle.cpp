#include "annotate/resize_handle.h"

namespace pictavo::ResizeHandles {

QPointF point(ResizeHandle handle, const QRectF& r) {
  const double minX = r.left(), maxX = r.right(), midX = r.center().x();
  const double minY = r.top(), maxY = r.bottom(), midY = r.center().y();  // y-up: QRectF's top is the least y
  switch (handle) {
    case ResizeHandle::topLeft: return {minX, maxY};
    case ResizeHandle::topCenter: return {midX, maxY};
    case ResizeHandle::topRight: return {maxX, maxY};
    case ResizeHandle::middleLeft: return {minX, midY};
    case ResizeHandle::middleRight: return {maxX, midY};
    case ResizeHandle::bottomLeft: return {minX, minY};
    case ResizeHandle::bottomCenter: return {midX, minY};
    case ResizeHandle::bottomRight: return {maxX, minY};
  }
  return {};
}

QRectF rect(ResizeHandle handle, const QRectF& r, double side) {
  const QPointF p = point(handle, r);
  return QRectF(p.x() - side / 2, p.y() - side / 2, side, side);
}

}  // namespace pictavo::ResizeHandles
