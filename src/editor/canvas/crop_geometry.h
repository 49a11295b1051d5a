#pragma once

#include "annotate/resize_handle.h"

#include <QPointF>
#include <QRectF>

#include <optional>
#include <vector>

namespace pictavo {

// The arithmetic of crop gestures: rectangles y-up, in image points.
namespace CropGeometry {

// A rectangle from `origin` towards `point` that keeps `ratio` and stays inside `image`.
QRectF ratioRect(QPointF origin, QPointF point, double ratio, const QRectF& image);
QRectF freeCropRect(ResizeHandle handle, const QRectF& start, QPointF point);
QRectF ratioCropRect(ResizeHandle handle, const QRectF& start, QPointF point, double ratio, const QRectF& image);
// The closest candidate within `reach` (the earlier on ties).
std::optional<double> snapped(double value, const std::vector<double>& candidates, double reach);
struct Pull {
  double guide;
  double offset;
};
std::optional<Pull> snapOffset(const std::vector<double>& edges, const std::vector<double>& candidates, double reach);

}  // namespace CropGeometry
}  // namespace pictavo
