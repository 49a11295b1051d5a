#include "assistant/server/mcp_image.h"

#include "foundation/image/image_encoder.h"
#include "foundation/image/picture_scaler.h"

#include <QColorSpace>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace pictavo::MCPImage {

MCPValue Encoded::contentItem() const {
  return MCPValue{{"type", "image"}, {"data", data.toBase64().toStdString()}, {"mimeType", mimeType.toStdString()}};
}

QImage scaled(const QImage& image, std::int64_t maxDimension, bool opaque) {
  if (image.isNull()) return image;
  const int longer = std::max(image.width(), image.height());
  double scale = 1.0;
  if (maxDimension < longer) {
    scale = double(maxDimension) / double(longer);
  } else if (!opaque) {
    return image;
  }
  const int width = std::max(1, int(std::round(image.width() * scale)));
  const int height = std::max(1, int(std::round(image.height() * scale)));
  const std::optional<QImage> reduced = PictureScaler::reduced(image, QSize(width, height));
  if (!reduced) return image;
  if (!opaque) return *reduced;

  QImage flat(width, height, QImage::Format_RGB32);
  if (flat.isNull()) return *reduced;
  flat.setColorSpace(reduced->colorSpace());
  flat.fill(Qt::white);
  QPainter painter(&flat);
  painter.drawImage(0, 0, *reduced);
  painter.end();
  return flat;
}

std::expected<Encoded, PlatformError> encode(const QImage& image, const MCPImageOptions& options) {
  const bool jpeg = options.format == MCPImageFormat::jpeg;
  const QImage ready = scaled(image, options.maxDimension, jpeg);
  std::expected<QByteArray, PlatformError> bytes =
      ImageEncoder::encode(ready, jpeg ? ImageFormat::jpeg : ImageFormat::png, false, 0.85);
  if (!bytes) return std::unexpected(bytes.error());
  Encoded encoded;
  encoded.data = std::move(*bytes);
  encoded.mimeType = jpeg ? "image/jpeg" : "image/png";
  encoded.width = ready.width();
  encoded.height = ready.height();
  return encoded;
}

}  // namespace pictavo::MCPImage
