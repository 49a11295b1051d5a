#pragma once

#include "imagelib/imagelib.h"

#include <cstdint>

namespace pictavo::imagelib {

enum class ChromaSubsampling { s444, s422, s420, s411, encoderDefault };

// The library's own copy of CompressionParameters. Flags keep their raw byte because some rules ask for
// "exactly 1" and others for "non-zero".
struct Parameters {
  std::uint8_t keepMetadata = 0;
  std::uint32_t jpegQuality = 80;
  ChromaSubsampling chroma = ChromaSubsampling::encoderDefault;
  std::uint8_t jpegProgressive = 0;
  std::uint8_t jpegLossless = 0;
  std::uint8_t keepIccProfile = 0;
  std::uint32_t pngQuality = 80;
  std::uint8_t pngPreset = 3;
  std::uint8_t pngExhaustiveDeflate = 0;
  std::uint8_t pngLossless = 0;
  std::uint32_t webpQuality = 80;
  std::uint8_t webpLossless = 0;
  std::uint32_t targetWidth = 0;
  std::uint32_t targetHeight = 0;
  std::uint8_t keepOrientation = 0;

  bool resizing() const { return targetWidth != 0 || targetHeight != 0; }
};

Parameters normalize_parameters(const CompressionParameters& raw);

}  // namespace pictavo::imagelib
