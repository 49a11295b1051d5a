#include "imagelib/bridge/webp_encoder.h"

#include "foundation/image/image_encoder.h"
#include "foundation/image/pixel_budget.h"
#include "imagelib/imagelib.h"
#include "platform/files/file_ops.h"
#include "platform/paths/app_paths.h"

#include <QBuffer>
#include <QColorSpace>
#include <QImageReader>
#include <QImageWriter>
#include <QUuid>

#include <algorithm>
#include <cstring>

namespace pictavo {

QString WebPEncoderError::message() const {
  switch (kind) {
    // The private temporary folder's name means nothing to the user.
    case Kind::fileSystem: return PlatformError::posix(code).message();
    case Kind::encoding: return QStringLiteral("The image could not be encoded: ") + detail;
    default: return QStringLiteral("The image is unavailable.");
  }
}

bool isWebPData(const QByteArray& bytes) {
  return bytes.size() > 12 && bytes.startsWith("RIFF") && std::memcmp(bytes.constData() + 8, "WEBP", 4) == 0;
}

QImage convertImageToSRGB(const QImage& image) {
  const QColorSpace srgb(QColorSpace::SRgb);
  if (!srgb.isValid() || image.isNull()) return image;
  const QColorSpace current = image.colorSpace();
  if (current.isValid() && current.primaries() == QColorSpace::Primaries::SRgb &&
      current.transferFunction() == QColorSpace::TransferFunction::SRgb)
    return image;
  QImage converted = image.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
  if (converted.isNull()) return image;
  if (current.isValid()) converted.convertToColorSpace(srgb);
  else converted.setColorSpace(srgb);
  return converted;
}

bool convertPNGFileToSRGB(const std::filesystem::path& file) {
  QImageReader reader(QString::fromStdString(file.string()));
  if (reader.format() != "png") return false;
  QImage image = PixelBudget::read(reader);
  if (image.isNull()) return false;
  const QColorSpace space = image.colorSpace();
  if (space.isValid() && space.primaries() == QColorSpace::Primaries::SRgb &&
      space.transferFunction() == QColorSpace::TransferFunction::SRgb)
    return false;
  const int dpmX = image.dotsPerMeterX(), dpmY = image.dotsPerMeterY();
  QImage converted = convertImageToSRGB(image);
  converted.setDotsPerMeterX(dpmX);
  converted.setDotsPerMeterY(dpmY);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "png");
  if (!writer.write(converted)) return false;
  return FileOps::writeAtomically(file, std::as_bytes(std::span(bytes.constData(), size_t(bytes.size())))).has_value();
}

namespace WebPEncoder {

std::expected<QByteArray, WebPEncoderError> encode(const QImage& image, int quality, bool lossless) {
  using Kind = WebPEncoderError::Kind;
  // A private folder (0700) instead of a shared temporary directory.
  const std::string name = "Orbeni-WebP-" + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toStdString();
  auto folder = AppPaths::makeTemporaryFolder(name, AppPaths::TemporarySize::large);
  if (!folder) return std::unexpected(WebPEncoderError{Kind::fileSystem, {}, folder.error().code});
  struct Cleanup {
    std::filesystem::path folder;
    ~Cleanup() {
      std::error_code ignored;
      std::filesystem::remove_all(folder.parent_path(), ignored);  // the mkdtemp parent holds only this folder
    }
  } cleanup{*folder};

  QByteArray png;
  {
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (!writer.write(convertImageToSRGB(image)))
      return std::unexpected(WebPEncoderError{Kind::encoding, writer.errorString()});
  }
  const auto input = *folder / "image.png";
  const auto output = *folder / "image.webp";
  if (auto written = FileOps::writeAtomically(input, std::as_bytes(std::span(png.constData(), size_t(png.size())))); !written)
    return std::unexpected(WebPEncoderError{Kind::fileSystem, {}, written.error().code});

  const auto q = static_cast<std::uint32_t>(lossless ? 100 : std::clamp(quality, 1, 100));
  CompressionParameters p{};
  p.jpeg_quality = p.png_quality = p.reserved_28 = p.webp_quality = q;
  p.png_preset = 3;
  p.webp_lossless = lossless ? 1 : 0;
  p.reserved_44 = 6;
  p.keep_orientation = 1;
  const CompressionResult result = c_convert(input.c_str(), output.c_str(), IMAGELIB_WEBP, p);
  if (result.message) c_free_string(result.message);
  if (!result.success) return std::unexpected(WebPEncoderError{Kind::imageUnavailable, {}});
  auto bytes = FileOps::readFile(output, 1u << 30);
  if (!bytes) return std::unexpected(WebPEncoderError{Kind::imageUnavailable, {}});
  QByteArray webp(bytes->data(), qsizetype(bytes->size()));
  if (!isWebPData(webp)) return std::unexpected(WebPEncoderError{Kind::imageUnavailable, {}});
  return webp;
}

std::expected<QByteArray, PlatformError> encodeForExport(const QImage& image) {
  auto encoded = encode(image, 100, true);
  if (encoded) return std::move(*encoded);
  if (encoded.error().kind == WebPEncoderError::Kind::fileSystem)
    return std::unexpected(PlatformError::posix(encoded.error().code));
  return std::unexpected(ImageEncoder::imageUnavailable().causedBy(PlatformError::other(
      QStringLiteral("Orbeni.WebPEncoder"), static_cast<std::int64_t>(encoded.error().kind), encoded.error().message())));
}

}  // namespace WebPEncoder
}  // namespace pictavo
