#include "capture/delivery/quickpanel/quick_images.h"

#include "foundation/image/pixel_budget.h"
#include "imagelib/bridge/image_compressor.h"

#include <QFile>
#include <QImageReader>

#include <algorithm>
#include <cmath>

namespace pictavo::QuickImages {

std::optional<QImage> thumbnail(const std::filesystem::path& file, int maxPixelSize) {
  QImageReader reader(QString::fromStdString(file.string()));
  reader.setAutoTransform(true);
  QSize size = reader.size();
  if (!size.isValid()) return std::nullopt;
  if (reader.transformation() & QImageIOHandler::TransformationRotate90) size.transpose();
  const int longer = std::max(size.width(), size.height());
  if (maxPixelSize > 0 && longer > maxPixelSize) {
    const double scale = double(maxPixelSize) / longer;
    QSize scaled(std::max(1, int(std::lround(size.width() * scale))), std::max(1, int(std::lround(size.height() * scale))));
    // The reader scales before it turns the picture.
    if (reader.transformation() & QImageIOHandler::TransformationRotate90) scaled.transpose();
    reader.setScaledSize(scaled);
  }
  QImage image = PixelBudget::read(reader);
  if (image.isNull()) return std::nullopt;
  return image;
}

std::optional<PointImage> imageInPoints(const std::filesystem::path& file) {
  QFile input(QString::fromStdString(file.string()));
  if (!input.open(QIODevice::ReadOnly)) return std::nullopt;
  const QByteArray bytes = input.readAll();
  const QImage image = PixelBudget::decode(bytes);
  if (image.isNull()) return std::nullopt;
  const int dpi = ImageCompressor::dotsPerInch(bytes);
  const double scale = dpi > 0 ? 72.0 / dpi : 1.0;
  return PointImage{image, QSizeF(image.width() * scale, image.height() * scale)};
}

}  // namespace pictavo::QuickImages
