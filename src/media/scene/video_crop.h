#pragma once

#include <QRectF>
#include <QSizeF>

#include <optional>

namespace pictavo {

// The crop of the picture, in normalised coordinates with the origin at the top left.
struct VideoCrop {
  static constexpr double minimumSide = 0.1;

  // A finite, standardised rectangle with sides in 0.1...1 lying inside the picture; nothing when a coordinate is
  // not finite or when the crop covers the whole picture.
  static std::optional<QRectF> normalized(const std::optional<QRectF>& crop);
  // The crop in whole pixels of a picture (rows from the top), at least 2 x 2; the whole picture without a crop
  // or for a picture under 2 pixels on a side.
  static QRectF pixelRect(const std::optional<QRectF>& crop, QSizeF picture);
  // The pixel rectangle as a unit rectangle, so that what is shown starts and ends on whole pixels.
  static QRectF unitRect(const std::optional<QRectF>& crop, QSizeF picture);
};

}  // namespace pictavo
