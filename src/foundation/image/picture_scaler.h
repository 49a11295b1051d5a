#pragma once

#include <QImage>
#include <QSize>

#include <optional>

namespace pictavo {

// Smaller copies of pictures: thumbnails, pads, pins and the pictures handed to assistants.
namespace PictureScaler {

// The picture at exactly `size`, each pixel the average of the area it covers, so one-pixel stripes and thin
// text come out as the eye sees them rather than as moiré; premultiplied 8-bit ARGB in the picture's own
// colour space (sRGB when it names none). None for an empty picture or size, or when the copy cannot be made.
std::optional<QImage> reduced(const QImage& picture, QSize size);

// The picture reduced to `width` pixels, the height in proportion (whole pixels, at least 1), as 8-bit
// sRGB; none for an empty picture or when the copy cannot be allocated.
std::optional<QImage> thumbnail(const QImage& picture, int width);

}  // namespace PictureScaler
}  // namespace pictavo
