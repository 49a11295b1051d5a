#pragma once

#include <QImage>
#include <QSizeF>

namespace pictavo {

// A bitmap together with its size in points (the bitmap's pixels may be denser than its points).
struct SizedImage {
  QImage bitmap;
  QSizeF size;
};

}  // namespace pictavo
