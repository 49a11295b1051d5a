#include "editor/window/panes/export_resize_choice.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

namespace pictavo {
namespace {

// Base-10 whole number with an optional sign, the whole text.
std::optional<long long> readWholeNumber(const QString& text) {
  std::string bytes = text.trimmed().toStdString();
  if (!bytes.empty() && bytes.front() == '+') bytes.erase(0, 1);
  if (bytes.empty() || bytes.front() == '+') return std::nullopt;
  long long value = 0;
  const auto [end, error] = std::from_chars(bytes.data(), bytes.data() + bytes.size(), value, 10);
  if (error != std::errc() || end != bytes.data() + bytes.size()) return std::nullopt;
  return value;
}

double proportionalSide(double side, double to, double from) { return std::max(1.0, std::round(side * to / std::max(from, 1.0))); }

}  // namespace

std::optional<double> readDecimal(const QString& text, bool commaAsPoint) {
  QString trimmed = text.trimmed();
  if (commaAsPoint) trimmed.replace(QLatin1Char(','), QLatin1Char('.'));
  const std::string bytes = trimmed.toStdString();
  if (bytes.empty()) return std::nullopt;
  double value = 0;
  const auto [end, error] = std::from_chars(bytes.data(), bytes.data() + bytes.size(), value);
  if (error != std::errc() || end != bytes.data() + bytes.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

double ResizeChoice::minimumSideFor(double pixelScale) { return std::max(2.0, std::ceil(2 * pixelScale)); }

bool ResizeChoice::isAcceptable() const {
  const double w = size.width(), h = size.height();
  return size != original && w >= minimumSide && h >= minimumSide && w <= maximumSide && h <= maximumSide &&
         w * h <= maximumPixels;
}

bool ResizeChoice::setPercent(const QString& text) {
  const std::optional<double> percent = readDecimal(text, true);
  if (!percent || *percent <= 0) return false;
  size = QSizeF(std::max(1.0, std::round(original.width() * *percent / 100)),
                std::max(1.0, std::round(original.height() * *percent / 100)));
  return true;
}

bool ResizeChoice::setWidth(const QString& text) {
  const std::optional<long long> width = readWholeNumber(text);
  if (!width || *width <= 0) return false;
  const double w = double(*width);
  size = QSizeF(w, keepsProportions ? proportionalSide(w, original.height(), original.width()) : size.height());
  return true;
}

bool ResizeChoice::setHeight(const QString& text) {
  const std::optional<long long> height = readWholeNumber(text);
  if (!height || *height <= 0) return false;
  const double h = double(*height);
  size = QSizeF(keepsProportions ? proportionalSide(h, original.width(), original.height()) : size.width(), h);
  return true;
}

void ResizeChoice::setKeepsProportions(bool keeps) {
  const bool turnedOn = keeps && !keepsProportions;
  keepsProportions = keeps;
  if (!turnedOn) return;
  const double width = std::max(1.0, std::trunc(size.width()));
  size = QSizeF(width, proportionalSide(width, original.height(), original.width()));
}

QString ResizeChoice::percentText() const {
  const double ratio = size.width() / std::max(original.width(), 1.0);
  if (std::abs(size.height() - std::round(original.height() * ratio)) > 1) return {};
  return QString::asprintf("%g", std::round(ratio * 1000) / 10);
}

namespace ExportScale {

std::vector<double> choices(double scale) {
  std::vector<double> list{1.0, 0.75, 0.5, 0.25};
  if (std::ranges::none_of(list, [scale](double each) { return same(each, scale); })) list.insert(list.begin(), scale);
  return list;
}

bool same(double a, double b) { return std::abs(a - b) < 0.0005; }

QString title(double scale) { return QString::number(std::llround(scale * 100)) + QLatin1Char('%'); }

std::optional<double> customScale(const QString& text, double exportWidth, double scale) {
  const std::optional<double> width = readDecimal(text);
  if (!width || *width < 1) return std::nullopt;
  const double base = std::max(1.0, exportWidth / (scale > 0 ? scale : 1));
  return *width / base;
}

}  // namespace ExportScale
}  // namespace pictavo
