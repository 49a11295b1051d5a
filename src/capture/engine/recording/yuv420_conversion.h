#pragma once

#include <QtGlobal>

#include <cstdint>

namespace pictavo {

// 8-bit 4:2:0 planes, read from (a decoded picture's) or written to (an encoder's).
struct Yuv420Planes {
  const std::uint8_t* y = nullptr;
  const std::uint8_t* u = nullptr;
  const std::uint8_t* v = nullptr;
  int yStride = 0, uStride = 0, vStride = 0;
  int width = 0, height = 0;  // even
};

enum class YuvMatrix { bt709, bt2020 };

// BT.709 in video range (16-235 luma, 16-240 chroma) from full-range RGB, in fixed point with 15 fraction bits.
namespace Bt709VideoRange {
constexpr int shift = 15;
constexpr int half = 1 << (shift - 1);
constexpr int yr = 5983, yg = 20127, yb = 2032;     // 0.2126, 0.7152, 0.0722 times 219/255
constexpr int ur = -3299, ug = -11093, ub = 14392;  // -0.1146, -0.3854, 0.5 times 224/255
constexpr int vr = 14392, vg = -13074, vb = -1318;  // 0.5, -0.4542, -0.0458 times 224/255
}  // namespace Bt709VideoRange

// The planes as opaque ARGB32 rows (a QImage's), as swscale's accurate bilinear conversion gives
// them: chroma interpolated down between rows and shared by each pair of pixels across, limited or full range.
// False, writing nothing, for an odd or empty size.
bool yuv420ToBgra(const Yuv420Planes& planes, YuvMatrix matrix, bool fullRange, std::uint8_t* out, qsizetype stride);
// Only the pixels of rows [firstRow, endRow) and columns [firstColumn, endColumn) (widened to whole pairs), the
// same as the whole conversion gives them; the rest of `out` is left as it was.
bool yuv420ToBgra(const Yuv420Planes& planes, YuvMatrix matrix, bool fullRange, std::uint8_t* out, qsizetype stride,
                  int firstRow, int endRow, int firstColumn, int endColumn);

// Writable planes of a picture to encode.
struct Yuv420Target {
  std::uint8_t* y = nullptr;
  std::uint8_t* u = nullptr;
  std::uint8_t* v = nullptr;
  int yStride = 0, uStride = 0, vStride = 0;
};

// Opaque ARGB32 rows (a QImage's; alpha is not read) of an even size as BT.709 limited-range planes, as swscale's
// accurate area conversion with a [1 2 1] / 4 filter down the chroma gives them: each chroma sample the mean of its
// pair of pixels across, filtered (1 3 3 1) / 8 down over the rows around it. False, writing nothing, for an odd or
// empty size.
bool argbToYuv420(const std::uint8_t* pixels, qsizetype stride, int width, int height, const Yuv420Target& target);

}  // namespace pictavo
