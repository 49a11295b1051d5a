#include "foundation/image/image_format.h"

namespace pictavo {

QString title(ImageFormat format) {
  switch (format) {
    case ImageFormat::png: return QStringLiteral("PNG");
    case ImageFormat::jpeg: return QStringLiteral("JPEG");
    case ImageFormat::heic: return QStringLiteral("HEIC");
    case ImageFormat::webp: return QStringLiteral("WebP");
  }
  return {};
}

QString fileExtension(ImageFormat format) {
  switch (format) {
    case ImageFormat::png: return QStringLiteral("png");
    case ImageFormat::jpeg: return QStringLiteral("jpg");
    case ImageFormat::heic: return QStringLiteral("heic");
    case ImageFormat::webp: return QStringLiteral("webp");
  }
  return {};
}

QString mimeType(ImageFormat format) {
  switch (format) {
    case ImageFormat::png: return QStringLiteral("image/png");
    case ImageFormat::jpeg: return QStringLiteral("image/jpeg");
    case ImageFormat::heic: return QStringLiteral("image/heic");
    case ImageFormat::webp: return QStringLiteral("image/webp");
  }
  return {};
}

}  // namespace pictavo
