#pragma once

// Sizing, placing, resizing and snapping the compact phone window. Pure functions of rectangles in screen
// points, y growing downward as on the desktop.

#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <optional>

namespace pictavo::PhoneCompactGeometry {

enum class Corner { topLeft, topRight, bottomLeft, bottomRight };

// The side of the square at each corner that starts a resize.
constexpr double cornerGrip = 30;
// Edges this close to the screen's edges are moved onto them.
constexpr double snapDistance = 12;
// The shorter side of the compact window, unless the screen is smaller.
constexpr double minimumSide = 220;

QSizeF fit(QSizeF size, double aspect, const QRectF& visible);
QRectF clamp(const QRectF& rect, const QRectF& visible);
// The same area and centre in the new shape, fitted and clamped.
QRectF refit(const QRectF& frame, double aspect, const QRectF& visible);
// The phone's screen with the compact device frame around it when the frame is on.
QSizeF outerSize(QSizeF screen, bool deviceFrame);
std::optional<Corner> corner(QPointF at, const QRectF& bounds);
// The frame after dragging `corner` by `offset`; the opposite corner stays put.
QRectF resize(Corner corner, const QRectF& start, QPointF offset, const QRectF& visible);
QRectF snap(const QRectF& rect, const QRectF& visible);

}  // namespace pictavo::PhoneCompactGeometry
