#pragma once

#include <immintrin.h>

namespace pictavo::SceneRaster {

// pshufb masks for pmaddwd: each channel of the first two pixels in each 16-byte half, then of the next two, as
// pairs of 16-bit words (the first pixel's channel, the second's).
__attribute__((target("avx2"))) inline __m256i firstTwoPixelsPaired() {
  return _mm256_setr_epi8(0, -1, 4, -1, 1, -1, 5, -1, 2, -1, 6, -1, 3, -1, 7, -1, 0, -1, 4, -1, 1, -1, 5, -1, 2, -1, 6,
                          -1, 3, -1, 7, -1);
}
__attribute__((target("avx2"))) inline __m256i nextTwoPixelsPaired() {
  return _mm256_setr_epi8(8, -1, 12, -1, 9, -1, 13, -1, 10, -1, 14, -1, 11, -1, 15, -1, 8, -1, 12, -1, 9, -1, 13, -1, 10,
                          -1, 14, -1, 11, -1, 15, -1);
}

}  // namespace pictavo::SceneRaster
