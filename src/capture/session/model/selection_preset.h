#pragma once

#include "capture/session/model/crop_ratio.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <array>
#include <optional>

namespace pictavo {

// What the selection on the capture overlay is held to: a ratio, an exact size in points, or nothing.
// Geometry is in points with y up; a rectangle's x() and y() are its minimum corner.
class SelectionPreset {
 public:
  enum class Kind { ratio, size, free };

  static SelectionPreset free() { return SelectionPreset(Kind::free, CropRatio::free, 0, 0); }
  static SelectionPreset ratio(CropRatio ratio) { return SelectionPreset(Kind::ratio, ratio, 0, 0); }
  static SelectionPreset size(int width, int height) {
    return SelectionPreset(Kind::size, CropRatio::free, width, height);
  }

  // The five ratios that can be chosen and stored, then the built-in sizes.
  static const std::array<SelectionPreset, 5>& ratios();
  static const std::array<SelectionPreset, 4>& fixedSizes();

  // "free", "ratio.<case>" or "size.<w>x<h>"; reading gives none for text it does not understand.
  QString storedValue() const;
  static std::optional<SelectionPreset> fromStoredValue(const QString& text);

  Kind kind() const { return kind_; }
  CropRatio cropRatio() const { return ratio_; }
  int width() const { return width_; }
  int height() const { return height_; }
  bool isFree() const { return kind_ == Kind::free; }
  bool isBuiltInSize() const;

  QString title() const;
  std::optional<QSizeF> fixedSize() const;
  // "Link preview" for 1200 × 630 and the pixel size above scale 1, joined by " · "; none for ratios.
  std::optional<QString> note(double scale) const;

  // The rectangle while dragging from `anchor` to `pointer` inside `bounds`.
  QRectF dragRect(QPointF anchor, QPointF pointer, const QRectF& bounds) const;
  // For a size: that size centred on `center`, scaled down to fit and kept inside `bounds`.
  std::optional<QRectF> rect(QPointF center, const QRectF& bounds) const;
  // `selection` reshaped to the preset on its own centre (a ratio keeps its area).
  QRectF apply(const QRectF& selection, const QRectF& bounds) const;

  bool operator==(const SelectionPreset& other) const;

 private:
  SelectionPreset(Kind kind, CropRatio ratio, int width, int height)
      : kind_(kind), ratio_(ratio), width_(width), height_(height) {}

  Kind kind_;
  CropRatio ratio_;
  int width_;
  int height_;
};

}  // namespace pictavo
