#include "editor/canvas/crop_geometry.h"

#include <algorithm>
#include <cmath>

namespace pictavo::CropGeometry {

QRectF ratioRect(QPointF origin, QPointF p, double r, const QRectF& img) {
  const double availW = p.x() >= origin.x() ? img.right() - origin.x() : origin.x() - img.left();
  const double availH = p.y() >= origin.y() ? img.bottom() - origin.y() : origin.y() - img.top();
  const double w = std::min({availH * r, availW, std::max(std::abs(p.x() - origin.x()), std::abs(p.y() - origin.y()) * r)});
  const double h = w / r;
  const double x = origin.x() <= p.x() ? origin.x() : origin.x() - w;
  const double y = origin.y() <= p.y() ? origin.y() : origin.y() - h;
  return QRectF(x, y, w, h);
}

QRectF freeCropRect(ResizeHandle handle, const QRectF& start, QPointF p) {
  double minX = start.left(), maxX = start.right(), minY = start.top(), maxY = start.bottom();
  switch (handle) {
    case ResizeHandle::topLeft: case ResizeHandle::middleLeft: case ResizeHandle::bottomLeft: minX = p.x(); break;
    case ResizeHandle::topRight: case ResizeHandle::middleRight: case ResizeHandle::bottomRight: maxX = p.x(); break;
    default: break;
  }
  switch (handle) {
    case ResizeHandle::topLeft: case ResizeHandle::topCenter: case ResizeHandle::topRight: maxY = p.y(); break;
    case ResizeHandle::bottomLeft: case ResizeHandle::bottomCenter: case ResizeHandle::bottomRight: minY = p.y(); break;
    default: break;
  }
  return QRectF(QPointF(std::min(minX, maxX), std::min(minY, maxY)), QPointF(std::max(minX, maxX), std::max(minY, maxY)));
}

QRectF ratioCropRect(ResizeHandle handle, const QRectF& start, QPointF p, double r, const QRectF& img) {
  switch (handle) {
    case ResizeHandle::topLeft: return ratioRect({start.right(), start.top()}, p, r, img);
    case ResizeHandle::topRight: return ratioRect({start.left(), start.top()}, p, r, img);
    case ResizeHandle::bottomLeft: return ratioRect({start.right(), start.bottom()}, p, r, img);
    case ResizeHandle::bottomRight: return ratioRect({start.left(), start.bottom()}, p, r, img);
    case ResizeHandle::middleLeft:
    case ResizeHandle::middleRight: {
      const double ax = handle == ResizeHandle::middleLeft ? start.right() : start.left();
      const double availW = p.x() >= ax ? img.right() - ax : ax - img.left();
      const double cy = start.center().y();
      const double room = std::min(img.bottom() - cy, cy - img.top());
      const double w = std::min({std::abs(p.x() - ax), availW, 2 * room * r});
      const double h = w / r;
      return QRectF(ax <= p.x() ? ax : ax - w, cy - h / 2, w, h);
    }
    case ResizeHandle::topCenter:
    case ResizeHandle::bottomCenter: {
      const double ay = handle == ResizeHandle::topCenter ? start.top() : start.bottom();
      const double availH = p.y() >= ay ? img.bottom() - ay : ay - img.top();
      const double cx = start.center().x();
      const double room = std::min(img.right() - cx, cx - img.left());
      const double h = std::min({std::abs(p.y() - ay), availH, 2 * room / r});
      const double w = h * r;
      return QRectF(cx - w / 2, p.y() >= ay ? ay : ay - h, w, h);
    }
  }
  return start;
}

std::optional<double> snapped(double value, const std::vector<double>& candidates, double reach) {
  std::optional<double> best;
  for (double c : candidates)
    if (std::abs(c - value) <= reach && (!best || std::abs(c - value) < std::abs(*best - value))) best = c;
  return best;
}

std::optional<Pull> snapOffset(const std::vector<double>& edges, const std::vector<double>& candidates, double reach) {
  std::optional<Pull> best;
  for (double edge : edges)
    if (auto guide = snapped(edge, candidates, reach))
      if (!best || std::abs(*guide - edge) < std::abs(best->offset)) best = Pull{*guide, *guide - edge};
  return best;
}

}  // namespace pictavo::CropGeometry
