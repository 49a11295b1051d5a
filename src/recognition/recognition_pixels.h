#pragma once

#include "recognition/recognition_message.h"

#include <QImage>

#include <optional>
#include <span>

namespace pictavo {

namespace RecognitionPixelLayout {

// The description of an image for a helper and the image whose bytes it describes: the image itself, no copy,
// when its layout is one the helper rebuilds and its colour space has a name, else it redrawn as 8-bit sRGB with
// alpha premultiplied last.
std::optional<std::pair<RecognitionPixels, QImage>> make(const QImage& image);
// The bytes of an image `make` returned.
inline std::span<const std::byte> bytes(const QImage& packed) {
  return std::as_bytes(std::span(packed.constBits(), std::size_t(packed.sizeInBytes())));
}
// The image over `bytes` (or the mapped pixel file): none unless the size, the row length and the count
// are consistent, checked for overflow, and the layout is one the sender packs.
std::optional<QImage> image(const RecognitionPixels& pixels, std::span<const std::byte> bytes);
// The least byte count for the layout: bytesPerRow × (height − 1) + ⌈width × bitsPerPixel / 8⌉.
std::optional<std::uint64_t> minimumByteCount(const RecognitionPixels& pixels);

}  // namespace RecognitionPixelLayout

}  // namespace pictavo
