#pragma once

#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <optional>
#include <span>

namespace pictavo {

// The two global coordinate systems of capture: the model's (points, origin at the bottom-left of the
// primary screen, y up) and the display server's (points, origin top-left, y down), and cropping a display
// image to a selection.
namespace ScreenGeometry {

// The primary screen's height in points, from the current screens.
double mainScreenHeight();
// The height of the first frame at the origin; else of the first frame; 0 for none.
double mainScreenHeight(std::span<const QRectF> frames);

// Converts between the two systems for the primary height `height`; its own inverse.
QRectF flipped(const QRectF& rect, double height);
QPointF flipped(const QPointF& point, double height);

// The first frame holding `point`: left and top edges inside, right and bottom edges outside.
std::optional<std::size_t> screenIndex(const QPointF& point, std::span<const QRectF> frames);

// The part of a whole-display image under `selection` (points relative to the display, bottom-left origin)
// for a display of `displaySize` points; none when nothing of at least one pixel remains.
std::optional<QImage> crop(const QImage& image, const QRectF& selection, const QSizeF& displaySize);

}  // namespace ScreenGeometry
}  // namespace pictavo
