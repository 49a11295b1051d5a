#include "imagelib/png_filters.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace pictavo::imagelib {
namespace {

std::uint8_t paeth(int a, int b, int c) {
  const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  return static_cast<std::uint8_t>(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
}

// Paeth over 3- or 4-byte pixels, a pixel's bytes side by side in 16-bit lanes: each byte waits on the one to
// its left, so a byte at a time leaves the machine idle between mispredicted branches.
template <unsigned Bpp>
void unpaethPixels(const std::uint8_t* in, const std::uint8_t* prev, std::size_t n, std::uint8_t* out) {
  const __m128i zero = _mm_setzero_si128(), low = _mm_set1_epi16(0xFF);
  // Four bytes at a time wherever the row has them, so that no load waits on narrower stores to the same place.
  const auto load = [&](const std::uint8_t* p, bool whole) {
    std::uint32_t v;
    if (whole) std::memcpy(&v, p, 4);
    else v = p[0] | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16;
    return _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(v)), zero);
  };
  const auto absolute = [&](__m128i v) { return _mm_max_epi16(v, _mm_sub_epi16(zero, v)); };
  const auto select = [](__m128i mask, __m128i yes, __m128i no) {
    return _mm_or_si128(_mm_and_si128(mask, yes), _mm_andnot_si128(mask, no));
  };
  __m128i a = zero, c = zero;
  for (std::size_t i = 0; i + Bpp <= n; i += Bpp) {
    const bool whole = Bpp == 4 || i + 4 <= n;
    const __m128i b = load(prev + i, whole);
    const __m128i fromB = _mm_sub_epi16(b, c), fromA = _mm_sub_epi16(a, c);
    const __m128i pa = absolute(fromB), pb = absolute(fromA), pc = absolute(_mm_add_epi16(fromB, fromA));
    const __m128i least = _mm_min_epi16(pa, _mm_min_epi16(pb, pc));
    const __m128i predicted = select(_mm_cmpeq_epi16(least, pa), a, select(_mm_cmpeq_epi16(least, pb), b, c));
    a = _mm_and_si128(_mm_add_epi16(load(in + i, whole), predicted), low);
    c = b;
    const std::uint32_t v = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(a, zero)));
    // A 3-byte pixel's fourth byte is the next pixel's first, written over in the next step.
    if (whole) std::memcpy(out + i, &v, 4);
    else out[i] = static_cast<std::uint8_t>(v), out[i + 1] = static_cast<std::uint8_t>(v >> 8),
         out[i + 2] = static_cast<std::uint8_t>(v >> 16);
  }
}

}  // namespace

// One loop per type, the first pixel's bytes apart, so that each vectorises (the row is read, never written).
void filterRow(int type, const std::uint8_t* __restrict row, const std::uint8_t* __restrict prev, std::size_t n,
               unsigned bpp, std::uint8_t* __restrict out) {
  const std::size_t lead = std::min<std::size_t>(bpp, n);
  switch (type) {
    case 1:
      std::memcpy(out, row, lead);
      for (std::size_t i = lead; i < n; ++i) out[i] = static_cast<std::uint8_t>(row[i] - row[i - bpp]);
      return;
    case 2:
      if (!prev) break;
      for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<std::uint8_t>(row[i] - prev[i]);
      return;
    case 3:
      if (!prev) {
        std::memcpy(out, row, lead);
        for (std::size_t i = lead; i < n; ++i) out[i] = static_cast<std::uint8_t>(row[i] - row[i - bpp] / 2);
        return;
      }
      for (std::size_t i = 0; i < lead; ++i) out[i] = static_cast<std::uint8_t>(row[i] - prev[i] / 2);
      for (std::size_t i = lead; i < n; ++i)
        out[i] = static_cast<std::uint8_t>(row[i] - (row[i - bpp] + prev[i]) / 2);
      return;
    case 4:
      // With zeros above, Paeth predicts the byte to the left (Sub); with zeros to the left, the byte above (Up).
      if (!prev) return filterRow(1, row, prev, n, bpp, out);
      for (std::size_t i = 0; i < lead; ++i) out[i] = static_cast<std::uint8_t>(row[i] - prev[i]);
      for (std::size_t i = lead; i < n; ++i) {
        const int a = row[i - bpp], b = prev[i], c = prev[i - bpp];
        const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
        const int predicted = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
        out[i] = static_cast<std::uint8_t>(row[i] - predicted);
      }
      return;
    default: break;
  }
  std::memcpy(out, row, n);
}

// One loop per type, each reading the row being rebuilt only behind itself, so the common ones vectorise.
bool unfilterRow(int type, const std::uint8_t* __restrict in, const std::uint8_t* __restrict prev, std::size_t n,
                 unsigned bpp, std::uint8_t* __restrict out) {
  if (!prev && (type == 2 || type == 4)) type = type == 2 ? 0 : 1;  // with zeros above, Up is None and Paeth is Sub
  switch (type) {
    case 0: std::memcpy(out, in, n); return true;
    case 1:
      for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<std::uint8_t>(in[i] + (i >= bpp ? out[i - bpp] : 0));
      return true;
    case 2:
      for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<std::uint8_t>(in[i] + prev[i]);
      return true;
    case 3:
      for (std::size_t i = 0; i < n; ++i)
        out[i] = static_cast<std::uint8_t>(in[i] + ((i >= bpp ? out[i - bpp] : 0) + (prev ? prev[i] : 0)) / 2);
      return true;
    case 4:
      if (n % bpp == 0 && (bpp == 3 || bpp == 4)) {
        bpp == 3 ? unpaethPixels<3>(in, prev, n, out) : unpaethPixels<4>(in, prev, n, out);
        return true;
      }
      for (std::size_t i = 0; i < bpp && i < n; ++i) out[i] = static_cast<std::uint8_t>(in[i] + prev[i]);
      for (std::size_t i = bpp; i < n; ++i)
        out[i] = static_cast<std::uint8_t>(in[i] + paeth(out[i - bpp], prev[i], prev[i - bpp]));
      return true;
    default: return false;
  }
}

}  // namespace pictavo::imagelib
