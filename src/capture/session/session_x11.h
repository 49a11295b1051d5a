#pragma once

#include "capture/session/model/capture_selection.h"

#include <QPointF>
#include <QRectF>

#include <cstdint>

#include <functional>
#include <optional>
#include <vector>

namespace pictavo {

// What the session asks of the X server beyond grabs: the pointer, the cursor image and whether a
// compositing manager runs. Everything answers "nothing" off X11 (the offscreen test platform).
namespace SessionX11 {

// A compositing manager owns _NET_WM_CM_S<n>: only then are translucent and faded windows real.
bool hasCompositor();
// The pointer in global model points (y up).
std::optional<QPointF> pointerLocation();
void warpPointer(QPointF point);
// The window holding the keyboard focus; 0 when none does (the root, PointerRoot).
std::uint32_t inputFocus();
// Gives the keyboard focus back to `window` when it is still shown; nothing otherwise.
void focusWindow(std::uint32_t window);
// The current monitors' frames in model points.
std::vector<QRectF> screenFrames();
// The current cursor image (XFixes) as it sits on `screenFrame`, in that screen's own points (y up, origin
// at its bottom-left), for a pointer at `pointer` (global points).
std::optional<CursorSnapshot> cursorSnapshot(const QRectF& screenFrame, double scale, QPointF pointer);

// The cursor's frame on a screen for an image of `pixels` with its hot spot at `hotSpot` (pixels from the
// image's top-left).
QRectF cursorFrame(QSize pixels, QPoint hotSpot, double scale, const QRectF& screenFrame, QPointF pointer);

}  // namespace SessionX11
}  // namespace pictavo
