#include "imagelib/png_filters.h"

#include <cstdlib>
#include <cstring>

namespace pictavo::imagelib {
namespace {

std::uint8_t paeth(int a, int b, int c) {
  const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  return static_cast<std::uint8_t>(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
}

}  // namespace

void filterRow(int type, const std::uint8_t* row, const std::uint8_t* prev, std::size_t n, unsigned bpp,
               std::uint8_t* out) {
  for (std::size_t i = 0; i < n; ++i) {
    const int a = i >= bpp ? row[i - bpp] : 0;
    const int b = prev ? prev[i] : 0;
    const int c = (prev && i >= bpp) ? prev[i - bpp] : 0;
    int pred = 0;
    switch (type) {
      case 1: pred = a; break;
      case 2: pred = b; break;
      case 3: pred = (a + b) / 2; break;
      case 4: pred = paeth(a, b, c); break;
      default: break;
    }
    out[i] = static_cast<std::uint8_t>(row[i] - pred);
  }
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
