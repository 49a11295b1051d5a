#pragma once

#include "imagelib/image.h"
#include "imagelib/library_error.h"
#include "imagelib/sniffer.h"

#include <string>

namespace pictavo::imagelib {

// The decoder's allocation limit: no picture is decoded into more than 512 MiB.
inline constexpr std::size_t kDecodeLimit = 536'870'912;
inline constexpr const char* kTooLarge = "The image is too large to decode: it needs more than the 536870912-byte limit";

// True when a picture of the declared size would decode past the limit; every decoder asks before allocating.
constexpr bool exceedsDecodeLimit(std::uint64_t width, std::uint64_t height, unsigned bytesPerPixel) {
  return width * height * bytesPerPixel > kDecodeLimit;
}

// Decodes JPEG, PNG and WebP (the first frame of an animation) by content. PNG keeps its channels (16-bit
// samples become 8-bit), JPEG gives grey or RGB, WebP gives RGB or RGBA.
std::expected<Image, std::string> decodeImage(ByteView bytes);

// The standard encoder for a format: fast adaptive PNG, baseline JPEG at quality 75, lossless WebP.
std::expected<Bytes, std::string> encode_in_format(const Image& image, ImageKind format);

// Drops an alpha channel, leaving the colour values as stored.
Image withoutAlpha(const Image& image);

// Decodes a PNG to 8-bit RGBA (palette, transparency and grey expanded; 16-bit reduced).
std::expected<Image, std::string> decodePngRgba(ByteView png);

}  // namespace pictavo::imagelib
