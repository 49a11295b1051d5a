#pragma once

#include "capture/engine/window_shadow_memory.h"
#include "capture/session/model/capture_selection.h"
#include "capture/store/window_shadow.h"

#include <QImage>
#include <QSize>

#include <optional>

namespace pictavo {

// Finding the opaque, round-cornered window body inside a window grab that includes its soft shadow, and
// what a window capture does with it. Pure functions, callable from any thread.
namespace WindowCapture {

using Shape = WindowCaptureGeometry::Shape;
using ShadowPlan = WindowCaptureGeometry::ShadowPlan;

// The body (pixels, origin top-left) found along the middle row and column, and its corner radius.
std::optional<Shape> shape(const QImage& image);
// How to grab again so that the body comes out at `windowSize` pixels.
ShadowPlan shadowPlan(const QImage& image, QSize windowSize);
// The shape when its body is within 2 pixels of `expected` each way.
std::optional<Shape> bodyRect(const QImage& image, QSize expected);
// The body in points with the origin at the image's bottom-left corner.
WindowShadow windowShadow(const Shape& shape, int imageHeight, double scale);

// The overlay's selection of a window body rebuilt on the window's own grab (which may hold its shadow):
// annotations and pointer move onto the body; none when they cannot be placed or `scale` is not positive.
std::optional<CaptureSelection> refit(const CaptureSelection& selection, const QImage& image,
                                      const std::optional<Shape>& shape, double scale);

// Whether a live grab of a window shows it as `seen` (the overlay's frozen cut of the same window) does: the
// same size, and no more than one pixel in 200 different (a blinking caret, a ticking clock). A window that
// has redrawn itself inactive, or not yet active again, differs by its bars.
bool looksAsSeen(const QImage& live, const QImage& seen);

// Hands these to the capture engine's window capture.
void install();

}  // namespace WindowCapture
}  // namespace pictavo
