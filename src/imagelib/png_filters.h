#pragma once

#include <cstddef>
#include <cstdint>

namespace pictavo::imagelib {

// PNG row filters (types 0 to 4) over rows of `n` bytes with `bpp` bytes a pixel; the row above is `prev`,
// null above the first row.

// Filters `row` into `out`.
void filterRow(int type, const std::uint8_t* row, const std::uint8_t* prev, std::size_t n, unsigned bpp,
               std::uint8_t* out);

// Undoes a filter: `in` filtered, `out` the row as it was; false for an unknown type.
bool unfilterRow(int type, const std::uint8_t* in, const std::uint8_t* prev, std::size_t n, unsigned bpp,
                 std::uint8_t* out);

}  // namespace pictavo::imagelib
