#include "imagelib/png_filters.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace pictavo::imagelib {
namespace {

std::vector<std::uint8_t> noise(std::size_t n, std::uint32_t seed) {
  std::vector<std::uint8_t> bytes(n);
  for (auto& b : bytes) {
    seed = seed * 1664525u + 1013904223u;
    b = static_cast<std::uint8_t>(seed >> 24);
  }
  return bytes;
}

// Every filter undoes exactly, for every pixel width, with and without a row above, for rows shorter than a
// pixel too; and each predicts what the format says of one worked byte.
TEST(ImageLibPngFilters, EachFilterUndoesExactlyAndPredictsAsTheFormatSays) {
  for (unsigned bpp : {1u, 2u, 3u, 4u, 6u, 8u}) {
    for (std::size_t n : {std::size_t(1), std::size_t(bpp), std::size_t(37 * bpp), std::size_t(3840 * bpp)}) {
      const auto row = noise(n, 7 + bpp), above = noise(n, 11 + unsigned(n));
      for (int type = 0; type <= 4; ++type) {
        for (const std::uint8_t* prev : {static_cast<const std::uint8_t*>(nullptr), above.data()}) {
          std::vector<std::uint8_t> filtered(n), back(n);
          filterRow(type, row.data(), prev, n, bpp, filtered.data());
          ASSERT_TRUE(unfilterRow(type, filtered.data(), prev, n, bpp, back.data()));
          EXPECT_EQ(back, row) << "type " << type << ", bpp " << bpp << ", n " << n << (prev ? "" : ", first row");
        }
      }
    }
  }
  // Left 100, above 90, upper left 95: Paeth takes the neighbour nearest 100 + 90 - 95 = 95, the upper left.
  const std::uint8_t row[2] = {100, 120}, above[2] = {95, 90};
  const std::uint8_t expected[5] = {120, 20, 30, 25, 25};
  for (int type = 0; type <= 4; ++type) {
    std::uint8_t out[2];
    filterRow(type, row, above, 2, 1, out);
    EXPECT_EQ(out[1], expected[type]) << "type " << type;
  }
}

}  // namespace
}  // namespace pictavo::imagelib
