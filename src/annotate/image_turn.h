#pragma once

#include "foundation/raw_value.h"

#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <optional>
#include <span>

namespace pictavo {

// A quarter turn or a mirror flip of a capture and everything drawn on it. Geometry is y-up.
enum class ImageTurn { left, right, horizontal, vertical };

template <>
struct RawValues<ImageTurn> {
  static constexpr auto entries = positionalRawValues<ImageTurn, 4>();
};

namespace ImageTurns {
QString title(ImageTurn turn);
bool isFlip(ImageTurn turn);
// Where a point of a picture of `size` (before the turn) lands after it.
QPointF turnedPoint(ImageTurn turn, QPointF point, QSizeF size);
QRectF turnedRect(ImageTurn turn, const QRectF& rect, QSizeF size);
QSizeF turnedSize(ImageTurn turn, QSizeF size);
// A lossless turn of the pixels; nothing when no image can be made.
std::optional<QImage> apply(ImageTurn turn, const QImage& image);
}  // namespace ImageTurns

}  // namespace pictavo
