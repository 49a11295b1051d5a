#include "imagelib/png_optimizer.h"

#include "imagelib/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>

namespace pictavo::imagelib {
namespace {

using namespace testing;

constexpr std::uint32_t kWidth = 1600, kHeight = 900;  // large enough to compare its candidates on a sample

void put(Image& image, std::uint32_t x, std::uint32_t y, const std::array<int, 3>& rgb) {
  std::uint8_t* p = &image.pixels[(std::size_t{y} * image.width + x) * 3];
  for (int c = 0; c < 3; ++c) p[c] = static_cast<std::uint8_t>(std::clamp(rgb[c], 0, 255));
}

// Lines of antialiased "glyphs" in four colours on a dark background, as a terminal shows a listing.
Image terminal(std::uint32_t seed) {
  Image image{kWidth, kHeight, 3, Bytes(std::size_t{kWidth} * kHeight * 3)};
  std::mt19937 random(seed);
  std::vector<std::array<std::uint8_t, 9 * 16>> glyphs(40);
  for (auto& glyph : glyphs)
    for (auto& coverage : glyph) coverage = random() % 3 == 0 ? static_cast<std::uint8_t>(random() % 256) : 0;
  const std::array<int, 3> background{30, 30, 46};
  const std::array<std::array<int, 3>, 4> inks{{{205, 214, 244}, {166, 227, 161}, {137, 180, 250}, {249, 226, 175}}};
  for (std::uint32_t y = 0; y < kHeight; ++y)
    for (std::uint32_t x = 0; x < kWidth; ++x) put(image, x, y, background);
  for (std::uint32_t line = 0; line + 20 < kHeight; line += 20) {
    const auto& ink = inks[random() % 4];
    const std::uint32_t length = 40 + random() % 120;
    for (std::uint32_t column = 0; column < length && 8 + column * 9 + 9 < kWidth; ++column) {
      if (random() % 7 == 0) continue;  // a space
      const auto& glyph = glyphs[random() % glyphs.size()];
      for (std::uint32_t gy = 0; gy < 16; ++gy)
        for (std::uint32_t gx = 0; gx < 9; ++gx) {
          const int a = glyph[gy * 9 + gx];
          std::array<int, 3> rgb;
          for (int c = 0; c < 3; ++c) rgb[c] = background[c] + (ink[c] - background[c]) * a / 255;
          put(image, 8 + column * 9 + gx, line + 2 + gy, rgb);
        }
    }
  }
  return image;
}

// Soft shapes of many colours under a fine grain.
Image photo(std::uint32_t seed) {
  Image image{kWidth, kHeight, 3, Bytes(std::size_t{kWidth} * kHeight * 3)};
  std::mt19937 random(seed);
  constexpr std::uint32_t kCell = 100;
  std::vector<std::array<int, 3>> coarse((kWidth / kCell + 2) * (kHeight / kCell + 2));
  for (auto& colour : coarse)
    for (int& c : colour) c = static_cast<int>(random() % 256);
  const std::uint32_t across = kWidth / kCell + 2;
  for (std::uint32_t y = 0; y < kHeight; ++y)
    for (std::uint32_t x = 0; x < kWidth; ++x) {
      const std::uint32_t cx = x / kCell, cy = y / kCell, fx = x % kCell, fy = y % kCell;
      const int grain = static_cast<int>(random() % 13) - 6;
      std::array<int, 3> rgb;
      for (int c = 0; c < 3; ++c) {
        const int top = coarse[cy * across + cx][c] * int(kCell - fx) + coarse[cy * across + cx + 1][c] * int(fx);
        const int bottom =
            coarse[(cy + 1) * across + cx][c] * int(kCell - fx) + coarse[(cy + 1) * across + cx + 1][c] * int(fx);
        rgb[c] = (top * int(kCell - fy) + bottom * int(fy)) / int(kCell * kCell) + grain;
      }
      put(image, x, y, rgb);
    }
  return image;
}

// The terminal above, the photo below: candidates that win on one half lose on the other.
Image halves() {
  Image image = terminal(3);
  const Image lower = photo(4);
  const std::size_t half = image.pixels.size() / 2;
  std::copy(lower.pixels.begin() + static_cast<std::ptrdiff_t>(half), lower.pixels.end(),
            image.pixels.begin() + static_cast<std::ptrdiff_t>(half));
  return image;
}

// A large picture's candidates are compared on a sample of its rows, not all of them: the winner must compress
// as well as the one a comparison over every row picked (the sizes that comparison gave, preset 3).
TEST(ImageLibPngOptimizer, CandidatesComparedOnASampleCompressAsWellAsOverEveryRow) {
  struct Case {
    const char* name;
    Image picture;
    std::size_t everyRow;
  };
  const Case cases[] = {
      {"terminal", terminal(1), 277'220},
      {"photo", photo(2), 1'934'069},
      {"terminal above a photo", halves(), 1'118'427},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes png = pngOf(c.picture);
    const Bytes out = optimizePng(png, {.preset = 3}).value();
    EXPECT_TRUE(samePixels(peerDecode(out), peerDecode(png)));
    EXPECT_LE(std::abs(double(out.size()) - double(c.everyRow)), 0.003 * double(c.everyRow)) << out.size();
  }
}

}  // namespace
}  // namespace pictavo::imagelib
