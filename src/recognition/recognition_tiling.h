#pragma once

#include <QImage>
#include <QRectF>

#include <cstdint>
#include <optional>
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
  // Where a tall image can be cut through rows that hold nothing, one cut near the middle of each overlap, so
  // that every line lies whole in exactly one piece; none when a boundary has no empty rows near it.
  std::optional<std::vector<std::int64_t>> emptyRowCuts(const QImage& image) const;
  // A row that holds nothing within `reach` of each of `ideals` (in order), nearest to it; none when one has
  // no empty rows near it (a row is empty when its lightest and darkest pixels are close, and a few such rows
  // together make the gap between two lines).
  static std::optional<std::vector<std::int64_t>> emptyRowsNear(const QImage& image,
                                                                const std::vector<std::int64_t>& ideals,
                                                                std::int64_t reach);
};

}  // namespace pictavo
