#pragma once

#include "imagelib/image.h"
#include "imagelib/library_error.h"
#include "imagelib/sniffer.h"

namespace pictavo::imagelib {

struct Dimensions {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool operator==(const Dimensions&) const = default;
};

// The size to scale to: both targets as given, or the missing side from the aspect ratio.
Dimensions target_dimensions(std::uint32_t targetWidth, std::uint32_t targetHeight, std::uint32_t imageWidth,
                             std::uint32_t imageHeight);

// Separable Lanczos-3 scaling to exactly the given size; the channel layout stays.
Image scaleLanczos3(const Image& image, std::uint32_t width, std::uint32_t height);

// Decodes, scales and re-encodes in `format` (JPEG or PNG); the output carries no metadata. With the
// orientation flag, a JPEG shown turned by a quarter gets its targets swapped so they apply as shown.
LibResult<Bytes> resize_image(ByteView input, std::uint32_t targetWidth, std::uint32_t targetHeight,
                              ImageKind format, bool orientationAware);

}  // namespace pictavo::imagelib
