#pragma once

#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QSizeF>

#include <optional>

namespace pictavo {

// The arithmetic of a pin, in Qt's global coordinates (points, top-left origin, y down).
namespace PinGeometry {

inline constexpr double minZoom = 0.25;
inline constexpr double maxZoom = 4;
inline constexpr double minSide = 24;

// The zoom steps of the keys, the toolbar and the menu; scroll and pinch never snap to them.
double nextStepUp(double zoom);
double nextStepDown(double zoom);
// Clamped to minZoom...maxZoom; not a number gives minZoom.
double clampZoom(double zoom);

// The frame at `zoom` of a pin of `originalSize` now at `frame`, keeping `anchor` (the centre when none) at
// the same place within it. Sides and origin are whole points, each side at least minSide.
QRectF zoomedFrame(QSizeF originalSize, const QRectF& frame, double zoom, std::optional<QPointF> anchor);

// A clipboard picture of `size` points near the pointer: never enlarged, at most 60 % of `visible` in each
// direction, centred on the pointer and kept inside `visible`.
QRectF clipboardFrame(QSizeF size, QPointF pointer, const QRectF& visible);

// The toolbar's or the hint's top-left corner: centred 8 points below the pin (above it when there is no
// room), 4 points inside the visible area.
QPointF accessoryOrigin(QSizeF accessory, const QRectF& pin, const QRectF& visible);

// The factor by which a picture of `pixels` is reduced before drawing at `pinned` points, or none when it is
// drawn as it is (less than 16 pixels per point along both axes).
std::optional<double> drawingReduction(QSize pixels, QSizeF pinned);

}  // namespace PinGeometry
}  // namespace pictavo
