#include "annotate/rgba_color.h"

#include "foundation/theme/color_code.h"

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

std::optional<RgbaColor> RgbaColor::fromColorCode(const QString& code) {
  const auto color = ColorCode::parse(code);
  if (!color) return std::nullopt;
  return fromQColor(*color);
}

QString RgbaColor::colorCode() const {
  // Rounded from the double components: going through QColor's 16-bit channels could move a half step.
  return ColorCode::hexString(QColor::fromRgb(colorByte(red), colorByte(green), colorByte(blue)));
}

}  // namespace pictavo
