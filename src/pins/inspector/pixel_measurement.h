#pragma once

#include <QPointF>
#include <QString>

namespace pictavo {

// One measured span of the pixel inspector, in canvas units (one unit one image pixel, y up).
struct PixelMeasurement {
  enum class Kind { horizontal, vertical, box };

  QPointF start;
  QPointF end;
  double scale = 1;

  // A span whose cross drift is at most 2 units or a fifth of its length is a straight line; horizontal
  // wins when both hold.
  Kind kind() const;
  // Distances, truncated toward zero; no pixel is added for the end points.
  int width() const;
  int height() const;
  // "10 px" for lines, "10 × 3 px" for boxes.
  QString label() const;
  // "3 × 4 px · distance 5.0 px".
  QString detail() const;

  bool operator==(const PixelMeasurement&) const = default;
};

}  // namespace pictavo
