#pragma once

#include "imagelib/library_error.h"
#include "imagelib/parameters.h"

#include <optional>

namespace pictavo::imagelib {

// The most decoded animation frames (full-canvas RGBA) that one call holds at once.
inline constexpr std::size_t kMaxAnimationBytes = 1024u << 20;

// Recompresses a still or animated WebP, lossy or lossless, optionally scaled, with the metadata policy.
LibResult<Bytes> compress_webp(ByteView input, const Parameters& parameters,
                               std::optional<std::uint16_t> sourceOrientation);

}  // namespace pictavo::imagelib
