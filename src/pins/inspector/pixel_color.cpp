#include "pins/inspector/pixel_color.h"

#include "foundation/theme/color_code.h"

#include <QColor>

#include <algorithm>
#include <cmath>

namespace pictavo {

const QStringList& PixelColor::formatNames() {
  static const QStringList names{QStringLiteral("HEX"), QStringLiteral("RGB"), QStringLiteral("HSL")};
  return names;
}

std::optional<PixelColor> PixelColor::fromHex(const QString& text) {
  const std::optional<QColor> parsed = ColorCode::parse(text);
  if (!parsed) return std::nullopt;
  const QColor srgb = parsed->toRgb();
  auto component = [](double value) { return std::uint8_t(std::clamp(std::lround(value * 255), 0L, 255L)); };
  return PixelColor{component(srgb.redF()), component(srgb.greenF()), component(srgb.blueF())};
}

PixelColor::HSL PixelColor::hsl() const {
  const double r = red / 255.0, g = green / 255.0, b = blue / 255.0;
  const double maximum = std::max({r, g, b});
  const double minimum = std::min({r, g, b});
  const double delta = maximum - minimum;
  const double l = (maximum + minimum) / 2;
  const int lightness = int(std::lround(l * 100));
  if (delta <= 0.000001) return {0, 0, lightness};
  double h = 0;
  if (r == maximum) h = std::fmod((g - b) / delta, 6.0);
  else if (g == maximum) h = (b - r) / delta + 2;
  else h = (r - g) / delta + 4;
  h *= 60;
  if (h < 0) h += 360;
  const int hue = int(std::lround(h)) % 360;
  const int saturation = int(std::lround(delta / (1 - std::abs(2 * l - 1)) * 100));
  return {hue, saturation, lightness};
}

QString PixelColor::text(int format) const {
  if (format == 1) return QStringLiteral("rgb(%1, %2, %3)").arg(red).arg(green).arg(blue);
  if (format == 2) {
    const HSL v = hsl();
    return QStringLiteral("hsl(%1, %2%, %3%)").arg(v.hue).arg(v.saturation).arg(v.lightness);
  }
  return QStringLiteral("#%1%2%3")
      .arg(red, 2, 16, QLatin1Char('0'))
      .arg(green, 2, 16, QLatin1Char('0'))
      .arg(blue, 2, 16, QLatin1Char('0'))
      .toUpper();
}

QString PixelColor::displayText(int format) const {
  if (format == 1) return QStringLiteral("%1, %2, %3").arg(red).arg(green).arg(blue);
  if (format == 2) {
    const HSL v = hsl();
    return QStringLiteral("%1°, %2%, %3%").arg(v.hue).arg(v.saturation).arg(v.lightness);
  }
  return text(0);
}

}  // namespace pictavo
