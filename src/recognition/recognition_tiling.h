#pragma once

#include <QRectF>

#include <cstdint>
#include <utility>
#include <vector>

namespace pictavo {

// Where a tall or wide image is cut into overlapping tiles along its long side. Pixel coordinates, origin
// top-left. An image that is not tiled has the one span [0, height) and `vertical` true.
struct RecognitionTiling {
  struct Span {
    std::int64_t start = 0;
    std::int64_t end = 0;
    std::int64_t length() const { return end - start; }
    bool operator==(const Span&) const = default;
  };

  std::int64_t width = 0;
  std::int64_t height = 0;
  bool vertical = true;
  std::vector<Span> spans;

  RecognitionTiling(std::int64_t width, std::int64_t height);

  bool isTiled() const { return spans.size() >= 2; }
  QRectF tileRect(const Span& span) const;
  // The part of the tiling axis whose lines tile `tile` keeps: (lower, upper).
  std::pair<double, double> ownBand(std::size_t tile) const;
  // One tile length centred on each boundary between consecutive tiles, clamped to the image.
  std::vector<QRectF> seamWindows() const;
};

}  // namespace pictavo
