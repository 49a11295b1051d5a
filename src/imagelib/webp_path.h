#pragma once

#include "imagelib/image.h"
#include "imagelib/library_error.h"
#include "imagelib/parameters.h"

#include <optional>
#include <string>

namespace pictavo::imagelib {

// The most decoded animation frames (full-canvas RGBA) that one call holds at once.
inline constexpr std::size_t kMaxAnimationBytes = 1024u << 20;

// Recompresses a still or animated WebP, lossy or lossless, optionally scaled, with the metadata policy.
LibResult<Bytes> compress_webp(ByteView input, const Parameters& parameters,
                               std::optional<std::uint16_t> sourceOrientation);

// The same for decoded pixels, with the result compress_webp gives for a plain lossless WebP of them: a
// conversion hands its picture over without writing that WebP first.
LibResult<Bytes> compress_webp_pixels(Image image, const Parameters& parameters, std::uint16_t sourceOrientation);

// Why WebP cannot hold a picture of this size; empty when it can.
std::string webp_size_problem(const Image& image);

}  // namespace pictavo::imagelib
