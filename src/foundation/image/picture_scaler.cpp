#include "foundation/image/picture_scaler.h"

#include <QColorSpace>

#include <algorithm>

namespace pictavo::PictureScaler {

std::optional<QImage> thumbnail(const QImage& picture, int width) {
  if (picture.isNull() || width < 1) return std::nullopt;
  const int height = std::max(1, int(qint64(picture.height()) * width / picture.width()));
  QImage source = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  if (source.isNull()) return std::nullopt;
  if (source.colorSpace().isValid() && source.colorSpace() != QColorSpace(QColorSpace::SRgb))
    source.convertToColorSpace(QColorSpace(QColorSpace::SRgb));
  QImage scaled = source.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  if (scaled.isNull()) return std::nullopt;
  scaled.setColorSpace(QColorSpace(QColorSpace::SRgb));
  return scaled;
}

}  // namespace pictavo::PictureScaler
