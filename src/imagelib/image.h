#pragma once

#include <cstdint>
#include <vector>

namespace pictavo::imagelib {

// A decoded picture: 8 bits per sample, rows packed. One channel is grey, two grey and alpha, three RGB,
// four RGBA.
struct Image {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint8_t channels = 4;
  std::vector<std::uint8_t> pixels;

  std::size_t stride() const { return std::size_t{width} * channels; }
  bool hasAlpha() const { return channels == 2 || channels == 4; }
};

}  // namespace pictavo::imagelib
