#pragma once

#include "imagelib/library_error.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

namespace pictavo::imagelib {

// A PNG's zlib stream, given as its IDAT chunks' data in order, inflated into exactly `size` bytes at `out`;
// false when it does not inflate to exactly that. A capture's banded PNG holds one deflate piece an IDAT, each
// closed on a byte boundary: those are inflated side by side, and their joint Adler-32 must be the stream's.
bool inflateImageData(std::span<const ByteView> chunks, std::uint8_t* out, std::size_t size);

// Unfilters `height` filtered rows of `rowBytes` bytes (each after its filter byte), handing each row to
// `take(y, row)` once. A row filtered with none or sub needs no row above, so the rows from it on are unfiltered
// beside the others. False on an unknown filter type (rows before it may have been handed over).
bool unfilterRows(const std::uint8_t* filtered, std::uint32_t height, std::size_t rowBytes, unsigned bpp,
                  const std::function<void(std::uint32_t y, const std::uint8_t* row)>& take);

}  // namespace pictavo::imagelib
