#pragma once

#include <QRect>
#include <QRectF>

namespace pictavo::RecordingScreenPoints {

// Model rectangles (points, y up from the primary screen's bottom) to Qt's logical top-level geometry and
// back, against the current primary screen.
QRect toLogical(const QRectF& model);
QRectF toModel(const QRect& logical);
// The primary screen's available area (without panels) in model points; empty without screens.
QRectF primaryFrame();

}  // namespace pictavo::RecordingScreenPoints
