#pragma once

#include <QImage>
#include <QString>

#include <optional>

namespace pictavo {

// Colour texts of the colour picker (hexadecimal, rgb, hsl) and reading one pixel of a frozen screen image.
// Pure functions, callable from any thread.
namespace OverlayColorText {

// 8-bit sRGB components.
struct Pixel {
  int red = 0;
  int green = 0;
  int blue = 0;
  bool operator==(const Pixel&) const = default;
};

inline constexpr int formatCount = 3;

// `format` modulo 3: 1 "rgb(31, 91, 255)", 2 "hsl(224, 100%, 56%)", anything else "#1F5BFF".
QString text(int red, int green, int blue, int format);

// The colour at (x, y), y counted from the top row, clamped to the image; read through premultiplied alpha
// in sRGB. None for an empty image.
std::optional<Pixel> pixel(const QImage& image, int x, int y);

}  // namespace OverlayColorText
}  // namespace pictavo
