#pragma once

#include <QtGlobal>

#include <cstdint>

namespace pictavo {

// One decoded picture's 8-bit 4:2:0 planes.
struct Yuv420Planes {
  const std::uint8_t* y = nullptr;
  const std::uint8_t* u = nullptr;
  const std::uint8_t* v = nullptr;
  int yStride = 0, uStride = 0, vStride = 0;
  int width = 0, height = 0;  // even
};

enum class YuvMatrix { bt709, bt2020 };

// The planes as opaque ARGB32 rows (a QImage's), as swscale's accurate bilinear conversion gives
// them: chroma interpolated down between rows and shared by each pair of pixels across, limited or full range.
// False, writing nothing, for an odd or empty size.
bool yuv420ToBgra(const Yuv420Planes& planes, YuvMatrix matrix, bool fullRange, std::uint8_t* out, qsizetype stride);

}  // namespace pictavo
