#pragma once

#include "imagelib/library_error.h"
#include "imagelib/parameters.h"

namespace pictavo::imagelib {

// Decodes the input, writes it in the target format (an ImageKind number) and recompresses the result,
// carrying the ICC profile and EXIF block around the stages when metadata is kept.
LibResult<Bytes> convert_image(Bytes input, std::uint32_t target, const Parameters& parameters);

}  // namespace pictavo::imagelib
