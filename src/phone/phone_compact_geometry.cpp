#include "phone/phone_compact_geometry.h"

#include <algorithm>
#include <cmath>

namespace pictavo::PhoneCompactGeometry {

namespace {

double nearestPoint(double value) { return std::round(value); }

}  // namespace

QSizeF fit(QSizeF size, double aspect, const QRectF& visible) {
  double w = size.width();
  double h = size.height();
  const double shorter = std::min(w, h);
  if (shorter > 0 && shorter < minimumSide) {
    w *= minimumSide / shorter;
    h *= minimumSide / shorter;
  }
  const double s = std::min({1.0, visible.width() / w, visible.height() / h});
  return QSizeF(nearestPoint(aspect * s * h), nearestPoint(s * h));
}

QRectF clamp(const QRectF& rect, const QRectF& visible) {
  const double x =
      std::min(std::max(visible.left(), visible.right() - rect.width()), std::max(rect.left(), visible.left()));
  const double y =
      std::min(std::max(visible.top(), visible.bottom() - rect.height()), std::max(rect.top(), visible.top()));
  return QRectF(QPointF(x, y), rect.size());
}

QRectF refit(const QRectF& frame, double aspect, const QRectF& visible) {
  const double h = std::sqrt(frame.width() * frame.height() / aspect);
  const QSizeF size = fit(QSizeF(aspect * h, h), aspect, visible);
  const QPointF origin(nearestPoint(frame.center().x() - size.width() / 2),
                       nearestPoint(frame.center().y() - size.height() / 2));
  return clamp(QRectF(origin, size), visible);
}

QSizeF outerSize(QSizeF screen, bool deviceFrame) {
  if (!deviceFrame) return screen;
  const double grow = 2 * std::min(screen.width(), screen.height()) * 12 / 306;
  return screen + QSizeF(grow, grow);
}

std::optional<Corner> corner(QPointF at, const QRectF& bounds) {
  const bool left = at.x() < bounds.left() + cornerGrip;
  const bool right = at.x() > bounds.right() - cornerGrip;
  const bool top = at.y() < bounds.top() + cornerGrip;
  const bool bottom = at.y() > bounds.bottom() - cornerGrip;
  if (top && (left || right)) return left ? Corner::topLeft : Corner::topRight;
  if (bottom && (left || right)) return left ? Corner::bottomLeft : Corner::bottomRight;
  return std::nullopt;
}

QRectF resize(Corner corner, const QRectF& start, QPointF offset, const QRectF& visible) {
  const bool rightSide = corner == Corner::topRight || corner == Corner::bottomRight;
  const bool topSide = corner == Corner::topLeft || corner == Corner::topRight;
  const double growX = rightSide ? offset.x() : -offset.x();
  const double growY = topSide ? -offset.y() : offset.y();
  const double s = std::max({(start.width() + growX) / start.width(), (start.height() + growY) / start.height(), 0.01});
  const QSizeF size = fit(start.size() * s, start.width() / start.height(), visible);
  const double x = rightSide ? start.left() : start.right() - size.width();
  const double y = topSide ? start.bottom() - size.height() : start.top();
  return QRectF(QPointF(x, y), size);
}

QRectF snap(const QRectF& rect, const QRectF& visible) {
  QRectF snapped = rect;
  if (std::abs(rect.left() - visible.left()) < snapDistance) {
    snapped.moveLeft(visible.left());
  } else if (std::abs(rect.right() - visible.right()) < snapDistance) {
    snapped.moveRight(visible.right());
  }
  if (std::abs(rect.top() - visible.top()) < snapDistance) {
    snapped.moveTop(visible.top());
  } else if (std::abs(rect.bottom() - visible.bottom()) < snapDistance) {
    snapped.moveBottom(visible.bottom());
  }
  return snapped;
}

}  // namespace pictavo::PhoneCompactGeometry
