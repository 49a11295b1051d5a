#pragma once

// The AVX2 steps the recorder's and the export's conversions to 4:2:0 share: each pixel's BT.709 luma and chroma
// terms from its B G R X channels widened to 16 bits, by pmaddwd, with the plain loops' integer sums.

#include "capture/engine/recording/yuv420_conversion.h"

#include <immintrin.h>

namespace pictavo::yuv420avx2 {

// Whether this processor runs these steps.
inline bool available() {
  static const bool supported = __builtin_cpu_supports("avx2");
  return supported;
}

#define PICTAVO_YUV420_AVX2 __attribute__((target("avx2"), always_inline)) inline

// Per pixel, as 16-bit B G R X: the channel weights, X weighted 0.
PICTAVO_YUV420_AVX2 __m256i weights(int b, int g, int r) {
  return _mm256_setr_epi16(short(b), short(g), short(r), 0, short(b), short(g), short(r), 0, short(b), short(g),
                           short(r), 0, short(b), short(g), short(r), 0);
}
PICTAVO_YUV420_AVX2 __m256i lumaWeights() {
  using namespace Bt709VideoRange;
  return weights(yb, yg, yr);
}
PICTAVO_YUV420_AVX2 __m256i uWeights() {
  using namespace Bt709VideoRange;
  return weights(ub, ug, ur);
}
PICTAVO_YUV420_AVX2 __m256i vWeights() {
  using namespace Bt709VideoRange;
  return weights(vb, vg, vr);
}

// Eight pixels' luma in order, from the unpacks of eight pixels with zero (lo: pixels 0 1 4 5, hi: 2 3 6 7); the
// horizontal add restores the order.
PICTAVO_YUV420_AVX2 __m256i luma8(__m256i lo, __m256i hi, __m256i k) {
  using namespace Bt709VideoRange;
  const __m256i sums = _mm256_hadd_epi32(_mm256_madd_epi16(lo, k), _mm256_madd_epi16(hi, k));
  return _mm256_add_epi32(_mm256_srai_epi32(_mm256_add_epi32(sums, _mm256_set1_epi32(half)), shift),
                          _mm256_set1_epi32(16));
}

// Eight pixels' chroma terms, one 32-bit sum per pixel, in order.
PICTAVO_YUV420_AVX2 __m256i chroma8(__m256i lo, __m256i hi, __m256i k) {
  return _mm256_hadd_epi32(_mm256_madd_epi16(lo, k), _mm256_madd_epi16(hi, k));
}

// Sixteen pixels' terms (two chroma8) to their eight pairs' sums, in order.
PICTAVO_YUV420_AVX2 __m256i pairSums(__m256i a, __m256i b) {
  return _mm256_permute4x64_epi64(_mm256_hadd_epi32(a, b), 0xD8);
}

// Four pairs of pixels' channels summed (chroma is linear: a pair's terms are those of its sums), from the unpacks of
// eight pixels: lane 0 pairs (0 1) (2 3), lane 1 (4 5) (6 7).
PICTAVO_YUV420_AVX2 __m256i pairChannels(__m256i lo, __m256i hi) {
  return _mm256_add_epi16(_mm256_unpacklo_epi64(lo, hi), _mm256_unpackhi_epi64(lo, hi));
}

// Eight pairs' chroma terms in order, from the pairChannels of sixteen pixels.
PICTAVO_YUV420_AVX2 __m256i pairChroma(__m256i first, __m256i second, __m256i k) {
  return _mm256_permute4x64_epi64(_mm256_hadd_epi32(_mm256_madd_epi16(first, k), _mm256_madd_epi16(second, k)), 0xD8);
}

#undef PICTAVO_YUV420_AVX2

}  // namespace pictavo::yuv420avx2
