#pragma once

#include "annotate/image_turn.h"

#include <QByteArray>
#include <QImage>
#include <QSize>

#include <optional>

namespace pictavo {

struct AnnotationItem;

// Inserted pictures of image annotations.
namespace ImageLayer {

inline constexpr qsizetype maximumBytes = 67'108'864;
inline constexpr int maximumSide = 8000;

// The decoded picture of an image item, from a process-wide cache keyed by the item's id and byte count;
// nothing when the item has no bytes or they do not decode.
std::optional<QImage> image(const AnnotationItem& item);
// Pixel size of PNG bytes read from the header alone; nothing for non-PNG data, more than `maximumBytes`,
// or a side outside 1...8000.
std::optional<QSize> pixelSize(const QByteArray& bytes);
// The picture turned and encoded again as PNG; nothing when any step fails.
std::optional<QByteArray> turnedData(const QByteArray& bytes, ImageTurn turn);

}  // namespace ImageLayer
}  // namespace pictavo
