#include "pins/inspector/pixel_sampler.h"

#include <QColorSpace>

namespace pictavo::PixelSampler {

std::optional<PixelColor> color(const QImage& image, int x, int y) {
  if (x < 0 || y < 0 || x >= image.width() || y >= image.height()) return std::nullopt;
  // One pixel only: sampling follows every pointer move.
  QImage one = image.copy(x, y, 1, 1);
  if (one.isNull()) return std::nullopt;
  if (one.colorSpace().isValid() && one.colorSpace() != QColorSpace(QColorSpace::SRgb))
    one.convertToColorSpace(QColorSpace::SRgb);
  one.convertTo(QImage::Format_ARGB32_Premultiplied);
  const QRgb pixel = reinterpret_cast<const QRgb*>(one.constScanLine(0))[0];
  return PixelColor{std::uint8_t(qRed(pixel)), std::uint8_t(qGreen(pixel)), std::uint8_t(qBlue(pixel))};
}

}  // namespace pictavo::PixelSampler
