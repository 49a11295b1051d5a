#include "video/export/yuv_to_bgra.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace pictavo {

namespace {

constexpr int bits = 16;
constexpr std::int32_t half = 1 << (bits - 1);

struct Coefficients {
  std::int32_t y, yOffset;    // luma scale, and the level taken off first
  std::int32_t rv, gu, gv, bu;  // per unit of (chroma sum of two rows - 256)
};

Coefficients coefficients(YuvMatrix matrix, bool fullRange) {
  const double kr = matrix == YuvMatrix::bt2020 ? 0.2627 : 0.2126;
  const double kb = matrix == YuvMatrix::bt2020 ? 0.0593 : 0.0722;
  const double kg = 1 - kr - kb;
  const double ys = fullRange ? 1 : 255.0 / 219, cs = (fullRange ? 1 : 255.0 / 224) / 2;  // chroma comes doubled
  auto fixed = [](double v) { return std::int32_t(std::lround(v * (1 << bits))); };
  return {fixed(ys), fullRange ? 0 : 16, fixed(2 * (1 - kr) * cs), fixed(-2 * kb * (1 - kb) / kg * cs),
          fixed(-2 * kr * (1 - kr) / kg * cs), fixed(2 * (1 - kb) * cs)};
}

inline std::uint32_t clamped(std::int32_t v) { return std::uint32_t(std::clamp((v + half) >> bits, 0, 255)); }

// One row: `u` and `v` are the two chroma rows' sums, one per pair of pixels.
__attribute__((target_clones("avx2", "default"))) void convertRow(const std::uint8_t* y, const std::int16_t* u,
                                                                  const std::int16_t* v, int width,
                                                                  const Coefficients& c, std::int32_t* red,
                                                                  std::int32_t* green, std::int32_t* blue,
                                                                  std::uint8_t* out) {
  const int pairs = width / 2;
  for (int i = 0; i < pairs; ++i) {
    const std::int32_t cu = u[i] - 256, cv = v[i] - 256;
    const std::int32_t r = c.rv * cv, g = c.gu * cu + c.gv * cv, b = c.bu * cu;
    red[2 * i] = red[2 * i + 1] = r;
    green[2 * i] = green[2 * i + 1] = g;
    blue[2 * i] = blue[2 * i + 1] = b;
  }
  // Whole pixels (0xAARRGGBB, the rows' memory order on this little-endian machine) vectorise; bytes do not.
  auto* pixels = reinterpret_cast<std::uint32_t*>(out);
  for (int x = 0; x < width; ++x) {
    const std::int32_t l = c.y * (std::int32_t(y[x]) - c.yOffset);
    pixels[x] = 0xff000000u | clamped(l + red[x]) << 16 | clamped(l + green[x]) << 8 | clamped(l + blue[x]);
  }
}

__attribute__((target_clones("avx2", "default"))) void chromaSums(const std::uint8_t* a, const std::uint8_t* b,
                                                                  int count, std::int16_t* sums) {
  for (int i = 0; i < count; ++i) sums[i] = std::int16_t(a[i] + b[i]);
}

}  // namespace

bool yuv420ToBgra(const Yuv420Planes& p, YuvMatrix matrix, bool fullRange, std::uint8_t* out, qsizetype stride) {
  if (p.width <= 0 || p.height <= 0 || p.width % 2 || p.height % 2) return false;
  const Coefficients c = coefficients(matrix, fullRange);
  const int pairs = p.width / 2, chromaRows = p.height / 2;
  const auto half = std::size_t(pairs), whole = std::size_t(p.width);
  std::vector<std::int16_t> u(half), v(half);
  std::vector<std::int32_t> red(whole), green(whole), blue(whole);
  for (int row = 0; row < p.height; ++row) {
    // An odd row (and the last) sits on its chroma row; an even one halfway to the one above.
    const int below = std::min(row / 2, chromaRows - 1);
    const int above = row % 2 && row != p.height - 1 ? below : std::max(row / 2 - 1, 0);
    chromaSums(p.u + qsizetype(above) * p.uStride, p.u + qsizetype(below) * p.uStride, pairs, u.data());
    chromaSums(p.v + qsizetype(above) * p.vStride, p.v + qsizetype(below) * p.vStride, pairs, v.data());
    convertRow(p.y + qsizetype(row) * p.yStride, u.data(), v.data(), p.width, c, red.data(), green.data(),
               blue.data(), out + qsizetype(row) * stride);
  }
  return true;
}

}  // namespace pictavo
