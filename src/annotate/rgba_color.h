#pragma once

#include <QColor>
#include <QString>

#include <optional>

namespace pictavo {

// An sRGB colour with double components, so that a colour survives a JSON write and read exactly
// (QColor keeps 16 bits a channel).
struct RgbaColor {
  double red = 0;
  double green = 0;
  double blue = 0;
  double alpha = 1;

  static RgbaColor fromRgb(unsigned rgb, double alpha = 1);
  static RgbaColor fromQColor(const QColor& color);
  QColor toQColor() const;
  RgbaColor withAlpha(double a) const { return {red, green, blue, a}; }

  // 0.299 R + 0.587 G + 0.114 B.
  double luminance() const { return 0.299 * red + 0.587 * green + 0.114 * blue; }

  // A colour code as the theme reads it ("#RRGGBB"); nothing when it does not read.
  static std::optional<RgbaColor> fromColorCode(const QString& code);
  // The theme's colour code of this colour.
  QString colorCode() const;

  bool operator==(const RgbaColor&) const = default;
};

}  // namespace pictavo
