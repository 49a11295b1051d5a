#include "capture/engine/recording/yuv420_conversion.h"

#include "capture/engine/recording/yuv420_avx2.h"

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

// One row from pixel `from` (even) on: `u` and `v` are the two chroma rows' sums, one per pair of pixels.
__attribute__((target_clones("avx2", "default"))) void convertRow(const std::uint8_t* y, const std::int16_t* u,
                                                                  const std::int16_t* v, int from, int width,
                                                                  const Coefficients& c, std::int32_t* red,
                                                                  std::int32_t* green, std::int32_t* blue,
                                                                  std::uint8_t* out) {
  const int pairs = width / 2;
  for (int i = from / 2; i < pairs; ++i) {
    const std::int32_t cu = u[i] - 256, cv = v[i] - 256;
    const std::int32_t r = c.rv * cv, g = c.gu * cu + c.gv * cv, b = c.bu * cu;
    red[2 * i] = red[2 * i + 1] = r;
    green[2 * i] = green[2 * i + 1] = g;
    blue[2 * i] = blue[2 * i + 1] = b;
  }
  // Whole 0xAARRGGBB words (a QImage's ARGB32 pixels) vectorise; single bytes do not.
  auto* pixels = reinterpret_cast<std::uint32_t*>(out);
  for (int x = from; x < width; ++x) {
    const std::int32_t l = c.y * (std::int32_t(y[x]) - c.yOffset);
    pixels[x] = 0xff000000u | clamped(l + red[x]) << 16 | clamped(l + green[x]) << 8 | clamped(l + blue[x]);
  }
}

// The same row sixteen pixels a step with the same integer sums (so the same bytes): the loops above go through
// three arrays of terms a row. The packs' saturation is the clamp to a byte. Returns the pixels done.
__attribute__((target("avx2"))) int convertRowAvx2(const std::uint8_t* y, const std::int16_t* u, const std::int16_t* v,
                                                   int width, const Coefficients& c, std::uint8_t* out) {
  const __m256i scale = _mm256_set1_epi32(c.y), offset = _mm256_set1_epi32(c.yOffset);
  const __m256i rv = _mm256_set1_epi32(c.rv), gu = _mm256_set1_epi32(c.gu), gv = _mm256_set1_epi32(c.gv),
                bu = _mm256_set1_epi32(c.bu);
  const __m256i centre = _mm256_set1_epi32(256), half = _mm256_set1_epi32(rgbHalf);
  const __m256i opaque = _mm256_set1_epi16(255);
  // Each pair's terms for both its pixels: pairs 0-3 for the first eight pixels, 4-7 for the next.
  const __m256i firstPairs = _mm256_setr_epi32(0, 0, 1, 1, 2, 2, 3, 3);
  const __m256i lastPairs = _mm256_setr_epi32(4, 4, 5, 5, 6, 6, 7, 7);
  int x = 0;
  for (; x + 16 <= width; x += 16) {
    const __m256i cu = _mm256_sub_epi32(
        _mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(u + x / 2))), centre);
    const __m256i cv = _mm256_sub_epi32(
        _mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(v + x / 2))), centre);
    // The rounding goes into each pair's terms once.
    const __m256i r = _mm256_add_epi32(_mm256_mullo_epi32(rv, cv), half);
    const __m256i b = _mm256_add_epi32(_mm256_mullo_epi32(bu, cu), half);
    const __m256i g = _mm256_add_epi32(_mm256_add_epi32(_mm256_mullo_epi32(gu, cu), _mm256_mullo_epi32(gv, cv)), half);
    __m256i red[2], green[2], blue[2];
    for (int half8 = 0; half8 < 2; ++half8) {
      const __m256i spread = half8 ? lastPairs : firstPairs;
      const __m256i luma =
          _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(y + x + 8 * half8)));
      const __m256i l = _mm256_mullo_epi32(scale, _mm256_sub_epi32(luma, offset));
      red[half8] = _mm256_srai_epi32(_mm256_add_epi32(l, _mm256_permutevar8x32_epi32(r, spread)), rgbBits);
      green[half8] = _mm256_srai_epi32(_mm256_add_epi32(l, _mm256_permutevar8x32_epi32(g, spread)), rgbBits);
      blue[half8] = _mm256_srai_epi32(_mm256_add_epi32(l, _mm256_permutevar8x32_epi32(b, spread)), rgbBits);
    }
    // In 16 bits, lane 0 holds pixels 0-3 and 8-11, lane 1 pixels 4-7 and 12-15; bytes B G and R A interleaved, then
    // as pixels, puts them back in order.
    const __m256i bg =
        _mm256_packus_epi16(_mm256_packs_epi32(blue[0], blue[1]), _mm256_packs_epi32(green[0], green[1]));
    const __m256i ra = _mm256_packus_epi16(_mm256_packs_epi32(red[0], red[1]), opaque);
    const __m256i bgPairs = _mm256_unpacklo_epi8(bg, _mm256_srli_si256(bg, 8));
    const __m256i raPairs = _mm256_unpacklo_epi8(ra, _mm256_srli_si256(ra, 8));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 4 * x), _mm256_unpacklo_epi16(bgPairs, raPairs));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 4 * x + 32), _mm256_unpackhi_epi16(bgPairs, raPairs));
  }
  return x;
}

__attribute__((target_clones("avx2", "default"))) void chromaSums(const std::uint8_t* a, const std::uint8_t* b,
                                                                  int count, std::int16_t* sums) {
  for (int i = 0; i < count; ++i) sums[i] = std::int16_t(a[i] + b[i]);
}

// One row's luma, and its chroma summed over each pair of pixels across (chroma is linear: the pair's channels are
// summed first). The rows are marked apart, or the loops are not vectorised.
__attribute__((target_clones("avx2", "default"))) void lumaAndPairs(const std::uint32_t* __restrict row, int from,
                                                                    int width, std::uint8_t* __restrict luma,
                                                                    std::int32_t* __restrict u,
                                                                    std::int32_t* __restrict v) {
  using namespace Bt709VideoRange;
  for (int x = from; x < width; ++x) {
    const int r = int(row[x] >> 16 & 0xff), g = int(row[x] >> 8 & 0xff), b = int(row[x] & 0xff);
    luma[x] = std::uint8_t(((yr * r + yg * g + yb * b + half) >> shift) + 16);
  }
  for (int i = from / 2; i < width / 2; ++i) {
    const std::uint32_t p = row[2 * i], q = row[2 * i + 1];
    const int r = int((p >> 16 & 0xff) + (q >> 16 & 0xff)), g = int((p >> 8 & 0xff) + (q >> 8 & 0xff)),
              b = int((p & 0xff) + (q & 0xff));
    u[i] = ur * r + ug * g + ub * b;
    v[i] = vr * r + vg * g + vb * b;
  }
}

// The same sixteen pixels a step with the recorder's kernels, the same integer sums, chroma from each pair's summed
// channels. Returns the pixels done.
__attribute__((target("avx2"))) int lumaAndPairsAvx2(const std::uint32_t* row, int width, std::uint8_t* luma,
                                                     std::int32_t* u, std::int32_t* v) {
  const __m256i ky = yuv420avx2::lumaWeights(), ku = yuv420avx2::uWeights(), kv = yuv420avx2::vWeights();
  const __m256i zero = _mm256_setzero_si256();
  int x = 0;
  for (; x + 16 <= width; x += 16) {
    const __m256i p0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + x));
    const __m256i p1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + x + 8));
    const __m256i p0l = _mm256_unpacklo_epi8(p0, zero), p0h = _mm256_unpackhi_epi8(p0, zero);
    const __m256i p1l = _mm256_unpacklo_epi8(p1, zero), p1h = _mm256_unpackhi_epi8(p1, zero);
    const __m256i words = _mm256_permute4x64_epi64(
        _mm256_packs_epi32(yuv420avx2::luma8(p0l, p0h, ky), yuv420avx2::luma8(p1l, p1h, ky)), 0xD8);
    const __m256i bytes = _mm256_permute4x64_epi64(_mm256_packus_epi16(words, words), 0xD8);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(luma + x), _mm256_castsi256_si128(bytes));
    const __m256i first = yuv420avx2::pairChannels(p0l, p0h), second = yuv420avx2::pairChannels(p1l, p1h);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(u + x / 2), yuv420avx2::pairChroma(first, second, ku));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(v + x / 2), yuv420avx2::pairChroma(first, second, kv));
  }
  return x;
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
    for (; done <= std::min(2 * j + 2, height - 1); ++done) {
      const auto* row = reinterpret_cast<const std::uint32_t*>(pixels + qsizetype(done) * stride);
      std::uint8_t* luma = target.y + qsizetype(done) * target.yStride;
      const int wide = yuv420avx2::available() ? lumaAndPairsAvx2(row, width, luma, uRow(done), vRow(done)) : 0;
      lumaAndPairs(row, wide, width, luma, uRow(done), vRow(done));
    }
    filterDown(uRow(2 * j - 1), uRow(2 * j), uRow(2 * j + 1), uRow(2 * j + 2), int(pairs),
               target.u + qsizetype(j) * target.uStride);
    filterDown(vRow(2 * j - 1), vRow(2 * j), vRow(2 * j + 1), vRow(2 * j + 2), int(pairs),
               target.v + qsizetype(j) * target.vStride);
  }
  return true;
}

bool yuv420ToBgra(const Yuv420Planes& p, YuvMatrix matrix, bool fullRange, std::uint8_t* out, qsizetype stride) {
  return yuv420ToBgra(p, matrix, fullRange, out, stride, 0, p.height, 0, p.width);
}

bool yuv420ToBgra(const Yuv420Planes& p, YuvMatrix matrix, bool fullRange, std::uint8_t* out, qsizetype stride,
                  int firstRow, int endRow, int firstColumn, int endColumn) {
  if (p.width <= 0 || p.height <= 0 || p.width % 2 || p.height % 2) return false;
  const Coefficients c = coefficients(matrix, fullRange);
  // Whole pairs across, whose chroma they share.
  const int left = std::clamp(firstColumn, 0, p.width) & ~1;
  const int right = std::clamp(endColumn + (endColumn & 1), left, p.width);
  const int width = right - left, pairs = width / 2, chromaRows = p.height / 2;
  if (width == 0) return true;
  const auto chromaWidth = std::size_t(pairs), whole = std::size_t(width);
  std::vector<std::int16_t> u(chromaWidth), v(chromaWidth);
  std::vector<std::int32_t> red(whole), green(whole), blue(whole);
  for (int row = std::max(firstRow, 0); row < std::min(endRow, p.height); ++row) {
    // An odd row (and the last) sits on its chroma row; an even one halfway to the one above.
    const int below = std::min(row / 2, chromaRows - 1);
    const int above = row % 2 && row != p.height - 1 ? below : std::max(row / 2 - 1, 0);
    chromaSums(p.u + qsizetype(above) * p.uStride + left / 2, p.u + qsizetype(below) * p.uStride + left / 2, pairs,
               u.data());
    chromaSums(p.v + qsizetype(above) * p.vStride + left / 2, p.v + qsizetype(below) * p.vStride + left / 2, pairs,
               v.data());
    const std::uint8_t* luma = p.y + qsizetype(row) * p.yStride + left;
    std::uint8_t* pixels = out + qsizetype(row) * stride + qsizetype(left) * 4;
    const int wide = yuv420avx2::available() ? convertRowAvx2(luma, u.data(), v.data(), width, c, pixels) : 0;
    convertRow(luma, u.data(), v.data(), wide, width, c, red.data(), green.data(), blue.data(), pixels);
  }
  return true;
}

}  // namespace pictavo
