#pragma once

#include <QImage>

#include <optional>

namespace pictavo {

// Small copies of pictures for pads and thumbnails.
namespace PictureScaler {

// The picture scaled smoothly to `width` pixels, the height in proportion (whole pixels, at least 1), as 8-bit
// sRGB; none for an empty picture or when the copy cannot be allocated.
std::optional<QImage> thumbnail(const QImage& picture, int width);

}  // namespace PictureScaler
}  // namespace pictavo
