#pragma once

#include <QRectF>

#include <optional>

namespace pictavo {

// The crop of the picture, in normalised coordinates with the origin at the top left.
struct VideoCrop {
  static constexpr double minimumSide = 0.1;

  // A finite, standardised rectangle with sides in 0.1...1 lying inside the picture; nothing when a coordinate is
  // not finite or when the crop covers the whole picture.
  static std::optional<QRectF> normalized(const std::optional<QRectF>& crop);
};

}  // namespace pictavo
