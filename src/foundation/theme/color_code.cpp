#include "foundation/theme/color_code.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace pictavo::ColorCode {
namespace {

std::array<double, 3> srgbComponents(const QColor& color) {
  if (!color.isValid()) return {0, 0, 0};
  const QColor extended = color.toExtendedRgb();
  return {extended.redF(), extended.greenF(), extended.blueF()};
}

int hexComponent(double value) {
  const double scaled = std::round(value * 255.0);  // std::round rounds halves away from zero
  if (!std::isfinite(scaled)) return 0;
  return static_cast<int>(std::clamp(scaled, 0.0, 255.0));
}

int hexDigit(QChar c) {
  if (c >= u'0' && c <= u'9') return c.unicode() - u'0';
  if (c >= u'a' && c <= u'f') return c.unicode() - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c.unicode() - u'A' + 10;
  return -1;
}

}  // namespace

QColor fromRgb(std::uint32_t rgb, double alpha) {
  return QColor::fromRgbF(static_cast<float>(((rgb >> 16) & 0xFF) / 255.0),
                          static_cast<float>(((rgb >> 8) & 0xFF) / 255.0), static_cast<float>((rgb & 0xFF) / 255.0),
                          static_cast<float>(std::clamp(alpha, 0.0, 1.0)));
}

std::optional<QColor> parse(const QString& text) {
  qsizetype begin = 0;
  qsizetype end = text.size();
  const auto blank = [](QChar c) { return c == u' ' || c == u'\t' || c == QChar(0x00A0) || c.category() == QChar::Separator_Space; };
  while (begin < end && blank(text[begin])) ++begin;
  while (end > begin && blank(text[end - 1])) --end;
  QString digits = text.mid(begin, end - begin);
  digits.remove(u'#');
  // Six characters; a surrogate pair or combining mark would count as one character, never as a digit.
  if (digits.size() != 6) return std::nullopt;
  std::uint32_t value = 0;
  qsizetype i = 0;
  bool negative = false;
  if (digits[0] == u'+' || digits[0] == u'-') {
    negative = digits[0] == u'-';
    i = 1;
  }
  for (; i < digits.size(); ++i) {
    const int digit = hexDigit(digits[i]);
    if (digit < 0) return std::nullopt;
    value = value * 16 + static_cast<std::uint32_t>(digit);
  }
  if (negative && value != 0) return std::nullopt;
  return fromRgb(value);
}

QString hexString(const QColor& color) {
  const auto [r, g, b] = srgbComponents(color);
  return QStringLiteral("#%1%2%3")
      .arg(hexComponent(r), 2, 16, QLatin1Char('0'))
      .arg(hexComponent(g), 2, 16, QLatin1Char('0'))
      .arg(hexComponent(b), 2, 16, QLatin1Char('0'))
      .toUpper();
}

double luminance(const QColor& color) {
  const auto [r, g, b] = srgbComponents(color);
  return 0.299 * std::clamp(r, 0.0, 1.0) + 0.587 * std::clamp(g, 0.0, 1.0) + 0.114 * std::clamp(b, 0.0, 1.0);
}

double contrastRatio(const QColor& a, const QColor& b) {
  const auto relative = [](const QColor& color) {
    const auto linear = [](double c) {
      c = std::clamp(c, 0.0, 1.0);
      return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    const auto [r, g, b] = srgbComponents(color);
    return 0.2126 * linear(r) + 0.7152 * linear(g) + 0.0722 * linear(b);
  };
  const double x = relative(a), y = relative(b);
  return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}

}  // namespace pictavo::ColorCode
