#include "capture/session/model/overlay_color_text.h"

#include <QColorSpace>

#include <algorithm>
#include <cmath>

namespace pictavo::OverlayColorText {

namespace {

QString hslText(int red, int green, int blue) {
  const double r = red / 255.0;
  const double g = green / 255.0;
  const double b = blue / 255.0;
  const double high = std::max({r, g, b});
  const double low = std::min({r, g, b});
  const double lightness = (high + low) / 2;
  const double d = high - low;
  double hue = 0;
  double saturation = 0;
  if (d > 0.00001) {
    saturation = d / (1 - std::abs(2 * lightness - 1));
    double sector = 0;
    if (high == r) {
      sector = std::fmod((g - b) / d, 6.0);
    } else if (high == g) {
      sector = (b - r) / d + 2;
    } else {
      sector = (r - g) / d + 4;
    }
    hue = 60 * sector;
    if (hue < 0) hue += 360;
  }
  // std::lround rounds halves away from zero.
  return QStringLiteral("hsl(%1, %2%, %3%)")
      .arg(std::lround(hue))
      .arg(std::lround(saturation * 100))
      .arg(std::lround(lightness * 100));
}

const QColorSpace& sRGB() {
  static const QColorSpace space(QColorSpace::SRgb);
  return space;
}

}  // namespace

QString text(int red, int green, int blue, int format) {
  switch (format % formatCount) {
    case 1:
      return QStringLiteral("rgb(%1, %2, %3)").arg(red).arg(green).arg(blue);
    case 2:
      return hslText(red, green, blue);
    default:
      return QStringLiteral("#%1%2%3")
          .arg(red, 2, 16, QLatin1Char('0'))
          .arg(green, 2, 16, QLatin1Char('0'))
          .arg(blue, 2, 16, QLatin1Char('0'))
          .toUpper();
  }
}

std::optional<Pixel> pixel(const QImage& image, int x, int y) {
  if (image.isNull() || image.width() <= 0 || image.height() <= 0) return std::nullopt;
  x = std::clamp(x, 0, image.width() - 1);
  y = std::clamp(y, 0, image.height() - 1);
  QImage one = image.copy(x, y, 1, 1);
  if (one.isNull()) return std::nullopt;
  if (one.colorSpace().isValid() && one.colorSpace() != sRGB()) one.convertToColorSpace(sRGB());
  one = one.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
  if (one.isNull()) return std::nullopt;
  const uchar* bytes = one.constScanLine(0);
  return Pixel{bytes[0], bytes[1], bytes[2]};
}

}  // namespace pictavo::OverlayColorText
