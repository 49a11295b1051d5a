#pragma once

#include "foundation/raw_value.h"

#include <QSizeF>
#include <QString>

#include <optional>

namespace pictavo {

// A width-to-height constraint shared by the capture overlay's size presets and the editor's crop.
enum class CropRatio { free, original, square, standard, classic, wide, portraitStandard, portraitClassic, story };

template <>
struct RawValues<CropRatio> {
  static constexpr auto entries = rawValueTable<CropRatio, std::string_view>({
      {CropRatio::free, "free"},
      {CropRatio::original, "original"},
      {CropRatio::square, "square"},
      {CropRatio::standard, "standard"},
      {CropRatio::classic, "classic"},
      {CropRatio::wide, "wide"},
      {CropRatio::portraitStandard, "portraitStandard"},
      {CropRatio::portraitClassic, "portraitClassic"},
      {CropRatio::story, "story"},
  });
};

// "1:1", "16:9" …; only "Freeform" and "Original" are localised.
QString title(CropRatio ratio);

// Width over height; none for `free`. `original` takes it from `original` (a zero height counts as 1).
std::optional<double> aspect(CropRatio ratio, QSizeF original);

}  // namespace pictavo
