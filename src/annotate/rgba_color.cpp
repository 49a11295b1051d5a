#include "annotate/rgba_color.h"

#include <algorithm>
#include <cmath>

namespace pictavo {

namespace {
int colorByte(double component) {
  if (!std::isfinite(component)) return 0;
  return static_cast<int>(std::clamp(std::round(component * 255.0), 0.0, 255.0));
}
}  // namespace

RgbaColor RgbaColor::fromRgb(unsigned rgb, double alpha) {
  return {((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0, alpha};
}

RgbaColor RgbaColor::fromQColor(const QColor& color) {
  const QColor rgb = color.toRgb();
  return {rgb.redF(), rgb.greenF(), rgb.blueF(), rgb.alphaF()};
}

QColor RgbaColor::toQColor() const {
  auto unit = [](double v) { return std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : 0.0; };
  return QColor::fromRgbF(static_cast<float>(unit(red)), static_cast<float>(unit(green)),
                          static_cast<float>(unit(blue)), static_cast<float>(unit(alpha)));
}

std::optional<RgbaColor> RgbaColor::parseHex(const QString& text) {
  QString digits = text.trimmed();
  digits.remove(QLatin1Char('#'));
  if (digits.size() != 6) return std::nullopt;
  bool ok = false;
  const unsigned value = digits.toUInt(&ok, 16);
  if (!ok) return std::nullopt;
  for (QChar c : digits)
    if (!std::isxdigit(static_cast<unsigned char>(c.toLatin1())) || c.unicode() > 0x7F) return std::nullopt;
  return fromRgb(value);
}

QString RgbaColor::hexString() const {
  return QString::asprintf("#%02X%02X%02X", colorByte(red), colorByte(green), colorByte(blue));
}

}  // namespace pictavo
