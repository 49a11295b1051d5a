#include "foundation/image/image_encoder.h"

#include "foundation/l10n/l10n.h"
#include "foundation/presentation/capture_ui.h"

#include <QBuffer>
#include <QColorSpace>
#include <QImageWriter>
#include <QPainter>

#include <libheif/heif.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>

namespace pictavo::ImageEncoder {
namespace {

struct WebPSlot {
  std::mutex mutex;
  WebPEncode encoder;
};

WebPSlot& webPSlot() {
  static WebPSlot slot;
  return slot;
}

// 72 dots per inch, as dots per metre.
constexpr int pointDotsPerMeter = 2835;

// The same pixels, not copied, stamped 72 dpi. Qt's writers store the resolution an image carries, which for a
// new image is the screen's (96 dpi), and a reader takes that as 1.33 pixels a point: the picture would come back
// at three quarters of its size.
QImage atPointResolution(const QImage& image) {
  if (image.dotsPerMeterX() == pointDotsPerMeter && image.dotsPerMeterY() == pointDotsPerMeter) return image;
  // A view over the pixels: stamping a shared image would copy them all. The writer only reads.
  QImage view(const_cast<uchar*>(image.constBits()), image.width(), image.height(), image.bytesPerLine(),
              image.format());
  view.setColorTable(image.colorTable());
  view.setColorSpace(image.colorSpace());
  for (const QString& key : image.textKeys()) view.setText(key, image.text(key));
  view.setDotsPerMeterX(pointDotsPerMeter);
  view.setDotsPerMeterY(pointDotsPerMeter);
  return view;
}

std::expected<QByteArray, PlatformError> encodeWithQt(const QImage& image, const char* format, int quality) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, format);
  if (quality >= 0) writer.setQuality(quality);
  if (!writer.write(atPointResolution(image)) || bytes.isEmpty()) return std::unexpected(imageUnavailable());
  return bytes;
}

heif_error writeToByteArray(heif_context*, const void* data, size_t size, void* userdata) {
  static_cast<QByteArray*>(userdata)->append(static_cast<const char*>(data), static_cast<qsizetype>(size));
  return {heif_error_Ok, heif_suberror_Unspecified, "ok"};
}

std::expected<QByteArray, PlatformError> encodeHeic(const QImage& source, double quality) {
  if (source.isNull()) return std::unexpected(imageUnavailable());
  const bool alpha = source.hasAlphaChannel();
  const QImage pixels = source.convertToFormat(alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
  const int width = pixels.width();
  const int height = pixels.height();

  std::unique_ptr<heif_context, decltype(&heif_context_free)> context(heif_context_alloc(), heif_context_free);
  if (!context) return std::unexpected(imageUnavailable());
  heif_encoder* rawEncoder = nullptr;
  if (heif_context_get_encoder_for_format(context.get(), heif_compression_HEVC, &rawEncoder).code != heif_error_Ok) {
    return std::unexpected(imageUnavailable());
  }
  std::unique_ptr<heif_encoder, decltype(&heif_encoder_release)> encoder(rawEncoder, heif_encoder_release);
  heif_encoder_set_lossy_quality(encoder.get(), static_cast<int>(std::lround(std::clamp(quality, 0.0, 1.0) * 100)));

  heif_image* rawImage = nullptr;
  if (heif_image_create(width, height, heif_colorspace_RGB,
                        alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, &rawImage)
          .code != heif_error_Ok) {
    return std::unexpected(imageUnavailable());
  }
  std::unique_ptr<heif_image, decltype(&heif_image_release)> image(rawImage, heif_image_release);
  if (heif_image_add_plane(image.get(), heif_channel_interleaved, width, height, 8).code != heif_error_Ok) {
    return std::unexpected(imageUnavailable());
  }
  int stride = 0;
  uint8_t* plane = heif_image_get_plane(image.get(), heif_channel_interleaved, &stride);
  if (!plane) return std::unexpected(imageUnavailable());
  const std::size_t rowBytes = static_cast<std::size_t>(width) * (alpha ? 4 : 3);
  for (int y = 0; y < height; ++y) {
    std::memcpy(plane + static_cast<std::ptrdiff_t>(y) * stride, pixels.constScanLine(y), rowBytes);
  }
  if (source.colorSpace().isValid()) {
    const QByteArray icc = source.colorSpace().iccProfile();
    if (!icc.isEmpty()) heif_image_set_raw_color_profile(image.get(), "prof", icc.constData(), icc.size());
  }

  heif_image_handle* handle = nullptr;
  if (heif_context_encode_image(context.get(), image.get(), encoder.get(), nullptr, &handle).code != heif_error_Ok) {
    return std::unexpected(imageUnavailable());
  }
  heif_image_handle_release(handle);
  QByteArray bytes;
  heif_writer writer{};
  writer.writer_api_version = 1;
  writer.write = writeToByteArray;
  if (heif_context_write(context.get(), &writer, &bytes).code != heif_error_Ok || bytes.isEmpty()) {
    return std::unexpected(imageUnavailable());
  }
  return bytes;
}

}  // namespace

PlatformError imageUnavailable() {
  return PlatformError::other(QString::fromLatin1(CaptureUI::captureErrorDomain), 2,
                              L10n::localized(QStringLiteral("The image couldn't be read or rendered.")));
}

std::expected<QByteArray, PlatformError> encode(const QImage& image, ImageFormat format, bool convertToSRGB,
                                                double quality) {
  if (format == ImageFormat::webp) {
    WebPEncode encoder;
    {
      WebPSlot& slot = webPSlot();
      std::lock_guard lock(slot.mutex);
      encoder = slot.encoder;
    }
    if (!encoder) return std::unexpected(imageUnavailable());
    return encoder(image);
  }
  if (image.isNull()) return std::unexpected(imageUnavailable());
  const QImage source = convertToSRGB ? ImageEncoder::convertToSRGB(image) : image;
  const int percent = static_cast<int>(std::lround(std::clamp(std::isfinite(quality) ? quality : 0.0, 0.0, 1.0) * 100));
  switch (format) {
    case ImageFormat::png: return encodeWithQt(source, "png", -1);
    case ImageFormat::jpeg: return encodeWithQt(source, "jpeg", percent);
    case ImageFormat::heic: return encodeHeic(source, std::clamp(std::isfinite(quality) ? quality : 0.0, 0.0, 1.0));
    case ImageFormat::webp: break;
  }
  return std::unexpected(imageUnavailable());
}

QImage outputImage(const QImage& rendered, QSizeF contentSize, bool fullResolution) {
  if (fullResolution) return rendered;
  const double width = contentSize.width();
  const double height = contentSize.height();
  if (!(rendered.width() > width + 0.5)) return rendered;
  const double w = std::round(width);
  const double h = std::round(height);
  if (!(w > 0) || !(h > 0) || w > 1e6 || h > 1e6) return rendered;
  QImage scaled(static_cast<int>(w), static_cast<int>(h), QImage::Format_ARGB32_Premultiplied);
  if (scaled.isNull()) return rendered;
  scaled.setColorSpace(QColorSpace::SRgb);
  scaled.fill(Qt::transparent);
  {
    QPainter painter(&scaled);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(QRectF(0, 0, w, h), convertToSRGB(rendered));
  }
  return scaled;
}

bool needsSRGBConversion(const QImage& image) {
  const QColorSpace space = image.colorSpace();
  return space.isValid() && space != QColorSpace(QColorSpace::SRgb);
}

QImage convertToSRGB(const QImage& image) {
  if (!needsSRGBConversion(image)) return image;
  QImage converted = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  if (converted.isNull()) return image;
  converted.convertToColorSpace(QColorSpace::SRgb);
  if (converted.isNull() || !converted.colorSpace().isValid()) return image;
  return converted;
}

void setWebPEncoder(WebPEncode encoder) {
  WebPSlot& slot = webPSlot();
  std::lock_guard lock(slot.mutex);
  slot.encoder = std::move(encoder);
}

}  // namespace pictavo::ImageEncoder
