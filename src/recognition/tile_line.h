#pragma once

#include <QRectF>
#include <QString>

#include <cstdint>
#include <vector>

namespace pictavo {

class RecognitionCancellation;

// One recognised line of a tile, in pixels of the whole image (origin top-left, y down).
struct TileLine {
  QString text;
  QRectF rect;
  std::int64_t tile = 0;
  double depth = 0;  // distance of the line's middle from the nearer cut edge of its crop
  bool cutBefore = false;
  bool cutAfter = false;
  double textMinX = 0;
  double textMaxX = 0;
  bool operator==(const TileLine&) const = default;
};

}  // namespace pictavo
