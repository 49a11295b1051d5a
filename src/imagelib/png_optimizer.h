#pragma once

#include "imagelib/library_error.h"

#include <string>

namespace pictavo::imagelib {

struct PngOptimizerOptions {
  int preset = 2;               // 0 to 6
  bool exhaustive = false;      // the exhaustive deflate compressor instead of the preset's
  int exhaustiveIterations = 15;
  bool stripSafe = false;       // remove ancillary chunks that do not affect display
};

// Re-encodes a PNG without changing any pixel value: reduces colour type, bit depth and palette where that
// loses nothing, re-filters the rows and recompresses. Returns the input unchanged when it cannot do better.
std::expected<Bytes, std::string> optimizePng(ByteView input, const PngOptimizerOptions& options);

}  // namespace pictavo::imagelib
