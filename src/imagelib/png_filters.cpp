#include "imagelib/png_filters.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace pictavo::imagelib {
namespace {

std::uint8_t paeth(int a, int b, int c) {
  const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  return static_cast<std::uint8_t>(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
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
      for (std::size_t i = 0; i < bpp && i < n; ++i) out[i] = static_cast<std::uint8_t>(in[i] + prev[i]);
      for (std::size_t i = bpp; i < n; ++i)
        out[i] = static_cast<std::uint8_t>(in[i] + paeth(out[i - bpp], prev[i], prev[i - bpp]));
      return true;
    default: return false;
  }
}

}  // namespace pictavo::imagelib
