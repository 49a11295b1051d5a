#pragma once

#include "imagelib/library_error.h"
#include "imagelib/parameters.h"

#include <optional>

namespace pictavo::imagelib {

LibResult<Bytes> compress_png(ByteView input, const Parameters& parameters,
                              std::optional<std::uint16_t> sourceOrientation);
// Lossy: a palette of at most 256 colours with dithering, written as an indexed PNG.
LibResult<Bytes> quantize_png(ByteView input, std::uint32_t quality, bool keepMetadata);
// Lossless: the optimiser with the preset, or the exhaustive compressor.
LibResult<Bytes> optimize_png_lossless(ByteView input, const Parameters& parameters);
LibResult<Bytes> attach_png_metadata(Bytes png, std::optional<Bytes> icc, std::optional<Bytes> exif);

}  // namespace pictavo::imagelib
