#include "capture/engine/recording/yuv420_conversion.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace pictavo {

namespace {

// The decoder's coefficients: 16 fraction bits.
constexpr int rgbBits = 16;
constexpr std::int32_t rgbHalf = 1 << (rgbBits - 1);

struct Coefficients {
  std::int32_t y, yOffset;    // luma scale, and the level taken off first
  std::int32_t rv, gu, gv, bu;  // per unit of (chroma sum of two rows - 256)
};

Coefficients coefficients(YuvMatrix matrix, bool fullRange) {
  const double kr = matrix == YuvMatrix::bt2020 ? 0.2627 : 0.2126;
  const double kb = matrix == YuvMatrix::bt2020 ? 0.0593 : 0.0722;
  const double kg = 1 - kr - kb;
  const double ys = fullRange ? 1 : 255.0 / 219, cs = (fullRange ? 1 : 255.0 / 224) / 2;  // chroma comes doubled
  auto fixed = [](double v) { return std::int32_t(std::lround(v * (1 << rgbBits))); };
  return {fixed(ys), fullRange ? 0 : 16, fixed(2 * (1 - kr) * cs), fixed(-2 * kb * (1 - kb) / kg * cs),
          fixed(-2 * kr * (1 - kr) / kg * cs), fixed(2 * (1 - kb) * cs)};
}

inline std::uint32_t clamped(std::int32_t v) { return std::uint32_t(std::clamp((v + rgbHalf) >> rgbBits, 0, 255)); }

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
  // Whole 0xAARRGGBB words (a QImage's ARGB32 pixels) vectorise; single bytes do not.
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

// One row's luma, and its chroma summed over each pair of pixels across (chroma is linear: the pair's channels are
// summed first). The rows are marked apart, or the loops are not vectorised.
__attribute__((target_clones("avx2", "default"))) void lumaAndPairs(const std::uint32_t* __restrict row, int width,
                                                                    std::uint8_t* __restrict luma,
                                                                    std::int32_t* __restrict u,
                                                                    std::int32_t* __restrict v) {
  using namespace Bt709VideoRange;
  for (int x = 0; x < width; ++x) {
    const int r = int(row[x] >> 16 & 0xff), g = int(row[x] >> 8 & 0xff), b = int(row[x] & 0xff);
    luma[x] = std::uint8_t(((yr * r + yg * g + yb * b + half) >> shift) + 16);
  }
  for (int i = 0; i < width / 2; ++i) {
    const std::uint32_t p = row[2 * i], q = row[2 * i + 1];
    const int r = int((p >> 16 & 0xff) + (q >> 16 & 0xff)), g = int((p >> 8 & 0xff) + (q >> 8 & 0xff)),
              b = int((p & 0xff) + (q & 0xff));
    u[i] = ur * r + ug * g + ub * b;
    v[i] = vr * r + vg * g + vb * b;
  }
}

// One chroma row from the pair sums of the four rows around it: weights (1 3 3 1) over pairs, 16 in all.
__attribute__((target_clones("avx2", "default"))) void filterDown(const std::int32_t* __restrict above,
                                                                  const std::int32_t* __restrict upper,
                                                                  const std::int32_t* __restrict lower,
                                                                  const std::int32_t* __restrict below, int count,
                                                                  std::uint8_t* __restrict out) {
  constexpr int shift = Bt709VideoRange::shift + 4;
  constexpr std::int32_t round = 1 << (shift - 1);
  for (int i = 0; i < count; ++i) {
    const std::int32_t sum = above[i] + 3 * (upper[i] + lower[i]) + below[i];
    out[i] = std::uint8_t(std::clamp(((sum + round) >> shift) + 128, 0, 255));
  }
}

}  // namespace

bool argbToYuv420(const std::uint8_t* pixels, qsizetype stride, int width, int height, const Yuv420Target& target) {
  if (width <= 0 || height <= 0 || width % 2 || height % 2) return false;
  const auto pairs = std::size_t(width / 2);
  // The pair sums of the last four rows, each in the slot of its index modulo four: a chroma row needs the rows from
  // one above its pair to one below.
  std::vector<std::int32_t> ring(pairs * 2 * 4);
  auto uRow = [&](int y) { return ring.data() + pairs * 2 * std::size_t(std::clamp(y, 0, height - 1) % 4); };
  auto vRow = [&](int y) { return uRow(y) + pairs; };
  int done = 0;
  for (int j = 0; j < height / 2; ++j) {
    for (; done <= std::min(2 * j + 2, height - 1); ++done)
      lumaAndPairs(reinterpret_cast<const std::uint32_t*>(pixels + qsizetype(done) * stride), width,
                   target.y + qsizetype(done) * target.yStride, uRow(done), vRow(done));
    filterDown(uRow(2 * j - 1), uRow(2 * j), uRow(2 * j + 1), uRow(2 * j + 2), int(pairs),
               target.u + qsizetype(j) * target.uStride);
    filterDown(vRow(2 * j - 1), vRow(2 * j), vRow(2 * j + 1), vRow(2 * j + 2), int(pairs),
               target.v + qsizetype(j) * target.vStride);
  }
  return true;
}

bool yuv420ToBgra(const Yuv420Planes& p, YuvMatrix matrix, bool fullRange, std::uint8_t* out, qsizetype stride) {
  if (p.width <= 0 || p.height <= 0 || p.width % 2 || p.height % 2) return false;
  const Coefficients c = coefficients(matrix, fullRange);
  const int pairs = p.width / 2, chromaRows = p.height / 2;
  const auto chromaWidth = std::size_t(pairs), whole = std::size_t(p.width);
  std::vector<std::int16_t> u(chromaWidth), v(chromaWidth);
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
