#pragma once

#include "imagelib/image.h"
#include "imagelib/library_error.h"
#include "imagelib/parameters.h"

#include <optional>

namespace pictavo::imagelib {

LibResult<Bytes> compress_jpeg(ByteView input, const Parameters& parameters,
                               std::optional<std::uint16_t> sourceOrientation);
// The re-encode of compress_jpeg applied to decoded grey or RGB pixels, so that a conversion to JPEG is one
// lossy generation: the same quality, sampling, scans and target size; no metadata but the orientation-only
// block.
LibResult<Bytes> compress_jpeg_pixels(Image image, const Parameters& parameters, std::uint16_t sourceOrientation);
// Coefficient copy or re-encode, with the markers the parameters keep.
LibResult<Bytes> recompress_jpeg(ByteView jpeg, const Parameters& parameters);
// Embeds the profile (ascending ICC chunks) and the EXIF block (right after SOI/APP0).
LibResult<Bytes> attach_jpeg_metadata(Bytes jpeg, const std::optional<Bytes>& icc, const std::optional<Bytes>& exif);

}  // namespace pictavo::imagelib
