#include "capture/session/model/crop_ratio.h"

#include "foundation/l10n/l10n.h"

#include <algorithm>

namespace pictavo {

QString title(CropRatio ratio) {
  switch (ratio) {
    case CropRatio::free: return L10n::localized(QStringLiteral("Freeform"));
    case CropRatio::original: return L10n::localized(QStringLiteral("Original"));
    case CropRatio::square: return QStringLiteral("1:1");
    case CropRatio::standard: return QStringLiteral("4:3");
    case CropRatio::classic: return QStringLiteral("3:2");
    case CropRatio::wide: return QStringLiteral("16:9");
    case CropRatio::portraitStandard: return QStringLiteral("3:4");
    case CropRatio::portraitClassic: return QStringLiteral("2:3");
    case CropRatio::story: return QStringLiteral("9:16");
  }
  return {};
}

std::optional<double> aspect(CropRatio ratio, QSizeF original) {
  switch (ratio) {
    case CropRatio::free: return std::nullopt;
    case CropRatio::original: return original.width() / std::max(original.height(), 1.0);
    case CropRatio::square: return 1.0;
    case CropRatio::standard: return 4.0 / 3.0;
    case CropRatio::classic: return 3.0 / 2.0;
    case CropRatio::wide: return 16.0 / 9.0;
    case CropRatio::portraitStandard: return 3.0 / 4.0;
    case CropRatio::portraitClassic: return 2.0 / 3.0;
    case CropRatio::story: return 9.0 / 16.0;
  }
  return std::nullopt;
}

}  // namespace pictavo
