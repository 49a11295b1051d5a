#pragma once

#include "foundation/raw_value.h"

#include <QPointF>
#include <QRectF>
#include <QString>

#include <cstdint>
#include <span>

namespace pictavo {

// The eight handles of an annotation edited as a box. Rectangles are y-up: "top" is the greater y.
enum class ResizeHandle { topLeft, topCenter, topRight, middleLeft, middleRight, bottomLeft, bottomCenter, bottomRight };

// Every handle in declaration order: the order in which handles are hit-tested.
inline constexpr ResizeHandle allResizeHandles[] = {
    ResizeHandle::topLeft,     ResizeHandle::topCenter,  ResizeHandle::topRight,     ResizeHandle::middleLeft,
    ResizeHandle::middleRight, ResizeHandle::bottomLeft, ResizeHandle::bottomCenter, ResizeHandle::bottomRight};

template <>
struct RawValues<ResizeHandle> {
  static constexpr auto entries = positionalRawValues<ResizeHandle, 8>();
};

namespace ResizeHandles {
QPointF point(ResizeHandle handle, const QRectF& rect);
// The square of `side` centred on the handle's point.
QRectF rect(ResizeHandle handle, const QRectF& rect, double side);
}  // namespace ResizeHandles

// A window found on screen, offered under the pointer by the selection overlays.
struct DetectedWindow {
  std::uint32_t windowID = 0;
  QString ownerName;
  QString title;
  QRectF frame;
  bool operator==(const DetectedWindow&) const = default;
};

}  // namespace pictavo
