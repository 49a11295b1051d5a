#include "capture/session/model/selection_preset.h"

#include "foundation/format/format.h"
#include "foundation/l10n/l10n.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <limits>

namespace pictavo {

namespace {

constexpr int minimumStoredSide = 10;
constexpr int maximumStoredSide = 16384;
constexpr double sizeSnapDistance = 12;

// A decimal integer with an optional sign, digits only; none on anything else or overflow.
std::optional<int> presetDecimal(const QString& text) {
  qsizetype start = 0;
  bool negative = false;
  if (!text.isEmpty() && (text[0] == QLatin1Char('+') || text[0] == QLatin1Char('-'))) {
    negative = text[0] == QLatin1Char('-');
    start = 1;
  }
  if (start == text.size()) return std::nullopt;
  long long value = 0;
  for (qsizetype i = start; i < text.size(); ++i) {
    const QChar c = text[i];
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return std::nullopt;
    value = value * 10 + (c.unicode() - '0');
    if (value > std::numeric_limits<int>::max()) return std::nullopt;
  }
  return static_cast<int>(negative ? -value : value);
}

QRectF fittedRect(double width, double height, QPointF center, const QRectF& bounds) {
  width = std::max(width, 1.0);
  height = std::max(height, 1.0);
  if (width > bounds.width()) {
    height *= bounds.width() / width;
    width = bounds.width();
  }
  if (height > bounds.height()) {
    width *= bounds.height() / height;
    height = bounds.height();
  }
  double x = std::max(center.x() - width / 2, bounds.x());
  double y = std::max(center.y() - height / 2, bounds.y());
  x = std::min(x, bounds.x() + bounds.width() - width);
  y = std::min(y, bounds.y() + bounds.height() - height);
  return QRectF(x, y, width, height);
}

QRectF spannedRectWithin(QPointF a, QPointF b, const QRectF& bounds) {
  const double x0 = std::max(std::min(a.x(), b.x()), bounds.x());
  const double y0 = std::max(std::min(a.y(), b.y()), bounds.y());
  const double x1 = std::min(std::max(a.x(), b.x()), bounds.x() + bounds.width());
  const double y1 = std::min(std::max(a.y(), b.y()), bounds.y() + bounds.height());
  if (x1 < x0 || y1 < y0) return QRectF();
  return QRectF(x0, y0, x1 - x0, y1 - y0);
}

}  // namespace

const std::array<SelectionPreset, 5>& SelectionPreset::ratios() {
  static const std::array<SelectionPreset, 5> list{ratio(CropRatio::square), ratio(CropRatio::standard),
                                                   ratio(CropRatio::wide), ratio(CropRatio::story),
                                                   ratio(CropRatio::classic)};
  return list;
}

const std::array<SelectionPreset, 4>& SelectionPreset::fixedSizes() {
  static const std::array<SelectionPreset, 4> list{size(1280, 720), size(1920, 1080), size(1200, 630),
                                                   size(1080, 1080)};
  return list;
}

QString SelectionPreset::storedValue() const {
  switch (kind_) {
    case Kind::free: return QStringLiteral("free");
    case Kind::ratio: return QStringLiteral("ratio.") + rawValue(ratio_);
    case Kind::size: return QStringLiteral("size.%1x%2").arg(width_).arg(height_);
  }
  return {};
}

std::optional<SelectionPreset> SelectionPreset::fromStoredValue(const QString& text) {
  if (text == QLatin1StringView("free")) return free();
  if (text.startsWith(QLatin1StringView("ratio."))) {
    for (const auto& preset : ratios()) {
      if (preset.storedValue() == text) return preset;
    }
    return std::nullopt;
  }
  if (text.startsWith(QLatin1StringView("size."))) {
    const QStringList pieces = text.mid(5).split(QLatin1Char('x'), Qt::SkipEmptyParts);
    if (pieces.size() != 2) return std::nullopt;
    const auto width = presetDecimal(pieces[0]);
    const auto height = presetDecimal(pieces[1]);
    const auto fits = [](std::optional<int> side) {
      return side && *side >= minimumStoredSide && *side <= maximumStoredSide;
    };
    if (!fits(width) || !fits(height)) return std::nullopt;
    return size(*width, *height);
  }
  return std::nullopt;
}

bool SelectionPreset::isBuiltInSize() const {
  return std::ranges::find(fixedSizes(), *this) != fixedSizes().end();
}

QString SelectionPreset::title() const {
  switch (kind_) {
    case Kind::free: return pictavo::title(CropRatio::free);
    case Kind::ratio: return pictavo::title(ratio_);
    case Kind::size: return Format::pixelSize(width_, height_);
  }
  return {};
}

std::optional<QSizeF> SelectionPreset::fixedSize() const {
  if (kind_ != Kind::size) return std::nullopt;
  return QSizeF(width_, height_);
}

std::optional<QString> SelectionPreset::note(double scale) const {
  if (kind_ != Kind::size) return std::nullopt;
  QStringList parts;
  if (width_ == 1200 && height_ == 630) parts << L10n::localized(QStringLiteral("Link preview"));
  if (scale > 1) {
    parts << Format::pixelSize(std::llround(width_ * scale), std::llround(height_ * scale)) +
                 QStringLiteral(" px");
  }
  if (parts.isEmpty()) return std::nullopt;
  return parts.join(QStringLiteral(" · "));
}

QRectF SelectionPreset::dragRect(QPointF anchor, QPointF pointer, const QRectF& bounds) const {
  std::optional<double> ratioValue;
  if (kind_ == Kind::size && width_ > 0 && height_ > 0) ratioValue = static_cast<double>(width_) / height_;
  if (kind_ == Kind::ratio) ratioValue = aspect(ratio_, bounds.size());
  if (!ratioValue || *ratioValue <= 0) return spannedRectWithin(anchor, pointer, bounds);
  const double a = *ratioValue;
  const QPointF d = pointer - anchor;
  const double roomX = d.x() < 0 ? anchor.x() - bounds.x() : bounds.x() + bounds.width() - anchor.x();
  const double roomY = d.y() < 0 ? anchor.y() - bounds.y() : bounds.y() + bounds.height() - anchor.y();
  double width = std::max(std::abs(d.x()), std::abs(d.y()) * a);
  if (kind_ == Kind::size && std::abs(width - width_) <= sizeSnapDistance) width = width_;
  width = std::max(std::min({width, roomX, roomY * a}), 0.0);
  const double height = width / a;
  const double x = d.x() < 0 ? anchor.x() - width : anchor.x();
  const double y = d.y() < 0 ? anchor.y() - height : anchor.y();
  return QRectF(x, y, width, height);
}

std::optional<QRectF> SelectionPreset::rect(QPointF center, const QRectF& bounds) const {
  if (kind_ != Kind::size) return std::nullopt;
  return fittedRect(width_, height_, center, bounds);
}

QRectF SelectionPreset::apply(const QRectF& selection, const QRectF& bounds) const {
  switch (kind_) {
    case Kind::free: return selection;
    case Kind::size: return fittedRect(width_, height_, selection.center(), bounds);
    case Kind::ratio: {
      const auto a = aspect(ratio_, selection.size());
      if (!a || *a <= 0) return selection;
      const double area = std::max(selection.width() * selection.height(), 1.0);
      return fittedRect(std::sqrt(area * *a), std::sqrt(area / *a), selection.center(), bounds);
    }
  }
  return selection;
}

bool SelectionPreset::operator==(const SelectionPreset& other) const {
  if (kind_ != other.kind_) return false;
  switch (kind_) {
    case Kind::free: return true;
    case Kind::ratio: return ratio_ == other.ratio_;
    case Kind::size: return width_ == other.width_ && height_ == other.height_;
  }
  return false;
}

}  // namespace pictavo
