#include "capture/delivery/downscaled_image.h"

namespace pictavo {

QImage downscaledImage(const QImage& image, int maxSide) {
  if (image.isNull() || std::max(image.width(), image.height()) <= maxSide) return image;
  return image.scaled(maxSide, maxSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

}  // namespace pictavo
