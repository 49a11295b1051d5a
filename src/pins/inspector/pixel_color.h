#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace pictavo {

// One sRGB colour of the pixel inspector, without alpha, and its HEX, RGB and HSL texts.
struct PixelColor {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;

  struct HSL {
    int hue = 0;         // 0...359 degrees
    int saturation = 0;  // 0...100 percent
    int lightness = 0;   // 0...100 percent
    bool operator==(const HSL&) const = default;
  };

  static const QStringList& formatNames();
  // "#RRGGBB" with or without the number sign and surrounding spaces; none for anything else.
  static std::optional<PixelColor> fromHex(const QString& text);

  HSL hsl() const;
  // What is copied: "#1F5BFF", "rgb(31, 91, 255)", "hsl(224, 100%, 56%)"; any other index copies the hex.
  QString text(int format) const;
  // What the format rows show: "#1F5BFF", "31, 91, 255", "224°, 100%, 56%".
  QString displayText(int format) const;

  bool operator==(const PixelColor&) const = default;
};

}  // namespace pictavo
