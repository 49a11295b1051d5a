#pragma once

#include <QColor>
#include <QString>

#include <cstdint>
#include <optional>

namespace pictavo {

// Colours as stored in settings and documents: "#" and six upper-case hexadecimal digits, alpha dropped.
namespace ColorCode {

// The sRGB colour of 0xRRGGBB (bits above the lowest 24 ignored).
QColor fromRgb(std::uint32_t rgb, double alpha = 1);

// Reads a code: blanks and tabs around it are trimmed (line breaks are not), every "#" is removed, and
// exactly six hexadecimal digits must remain (a leading "+", or a "-" before five zeros, is accepted as a
// sign). Alpha is 1.
std::optional<QColor> parse(const QString& text);
inline bool isValid(const QString& text) { return parse(text).has_value(); }

// "#RRGGBB": each sRGB component times 255, rounded half away from zero and clamped to 0...255; an invalid
// colour is written as black.
QString hexString(const QColor& color);

// 0.299 red + 0.587 green + 0.114 blue, components in 0...1 (clamped as for hexString).
double luminance(const QColor& color);

// How far apart two opaque colours read, as the web's accessibility guidelines measure it: 1 (the same) to 21
// (black on white). Text needs 4.5.
double contrastRatio(const QColor& a, const QColor& b);

}  // namespace ColorCode
}  // namespace pictavo
