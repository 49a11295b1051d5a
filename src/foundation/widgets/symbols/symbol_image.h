#pragma once

#include "foundation/theme/theme.h"

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QSizeF>
#include <QString>

#include <optional>

class QPainter;

namespace pictavo {

// One symbol of the bundled set at a point size and weight. It draws at any resolution, tinted: every
// opaque pixel of the glyph takes the tint, transparent ones stay transparent.
class SymbolImage {
 public:
  const QString& name() const { return name_; }
  const QString& description() const { return description_; }
  double pointSize() const { return pointSize_; }
  double weight() const { return weight_; }

  // Size in device-independent pixels (points).
  QSizeF size() const;

  // The glyph tinted with `tint` at `devicePixelRatio` (the image carries that ratio).
  QImage rendered(const QColor& tint, qreal devicePixelRatio = 1) const;
  // Draws the tinted glyph with its top left at `topLeft`, at the painter's resolution.
  void draw(QPainter& painter, QPointF topLeft, const QColor& tint) const;

 private:
  friend std::optional<SymbolImage> symbolImage(const QString&, const std::optional<QString>&, double, double);
  QString name_;
  QString description_;
  double pointSize_ = 0;
  double weight_ = Theme::FontWeight::medium;
};

// The symbol `name` of the bundled set at `pointSize` and `weight`; none when the set has no such name
// (callers then show nothing in its place).
std::optional<SymbolImage> symbolImage(const QString& name, const std::optional<QString>& description,
                                       double pointSize, double weight = Theme::FontWeight::medium);
inline std::optional<SymbolImage> symbolImage(const QString& name, double pointSize,
                                              double weight = Theme::FontWeight::medium) {
  return symbolImage(name, std::nullopt, pointSize, weight);
}

bool hasSymbol(const QString& name);

// A new image of `image`'s size in which every opaque pixel takes `color` (alpha kept) and transparent
// pixels stay transparent.
QImage tinted(const QImage& image, const QColor& color);

}  // namespace pictavo
