#include "foundation/image/picture_scaler.h"

#include <QColorSpace>

#include <algorithm>

namespace pictavo::PictureScaler {

std::optional<QImage> reduced(const QImage& picture, QSize size) {
  if (picture.isNull() || size.isEmpty()) return std::nullopt;
  const QImage source = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  if (source.isNull()) return std::nullopt;
  // Qt's smooth scaling averages every source pixel a target pixel covers; a painter's smooth transform
  // samples only the nearest four and aliases past a reduction of two.
  QImage scaled = source.size() == size ? source : source.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  if (scaled.isNull()) return std::nullopt;
  scaled.setColorSpace(picture.colorSpace().isValid() ? picture.colorSpace() : QColorSpace(QColorSpace::SRgb));
  return scaled;
}

std::optional<QImage> thumbnail(const QImage& picture, int width) {
  if (picture.isNull() || width < 1) return std::nullopt;
  const int height = std::max(1, int(qint64(picture.height()) * width / picture.width()));
  QImage source = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  if (source.isNull()) return std::nullopt;
  if (source.colorSpace().isValid() && source.colorSpace() != QColorSpace(QColorSpace::SRgb))
    source.convertToColorSpace(QColorSpace(QColorSpace::SRgb));
  return reduced(source, QSize(width, height));
}

}  // namespace pictavo::PictureScaler
