#include "recognition/recognition_pixels.h"

#include <QColorSpace>
#include <QPainter>

#include <array>
#include <cstring>

namespace pictavo {

namespace {

// Bitmap-info bits: alpha information in the low five bits, 16- or 32-bit little-endian order in bits 12-14.
constexpr std::uint32_t premultipliedLast = 1, premultipliedFirst = 2, alphaLast = 3, alphaFirst = 4,
                        noneSkipLast = 5, noneSkipFirst = 6, little16 = 1u << 12, little32 = 2u << 12;

struct Layout {
  QImage::Format format;
  std::int64_t bitsPerComponent;
  std::int64_t bitsPerPixel;
  std::uint32_t bitmapInfo;
};

constexpr std::array<Layout, 12> layouts{{
    {QImage::Format_ARGB32_Premultiplied, 8, 32, premultipliedFirst | little32},
    {QImage::Format_ARGB32, 8, 32, alphaFirst | little32},
    {QImage::Format_RGB32, 8, 32, noneSkipFirst | little32},
    {QImage::Format_RGBA8888_Premultiplied, 8, 32, premultipliedLast},
    {QImage::Format_RGBA8888, 8, 32, alphaLast},
    {QImage::Format_RGBX8888, 8, 32, noneSkipLast},
    {QImage::Format_RGB888, 8, 24, 0},
    {QImage::Format_Grayscale8, 8, 8, 0},
    {QImage::Format_Grayscale16, 16, 16, little16},
    {QImage::Format_RGBA64_Premultiplied, 16, 64, premultipliedLast | little16},
    {QImage::Format_RGBA64, 16, 64, alphaLast | little16},
    {QImage::Format_RGBX64, 16, 64, noneSkipLast | little16},
}};

constexpr std::array<std::pair<QColorSpace::NamedColorSpace, const char*>, 5> colorSpaceNames{{
    {QColorSpace::SRgb, "kCGColorSpaceSRGB"},
    {QColorSpace::SRgbLinear, "kCGColorSpaceLinearSRGB"},
    {QColorSpace::DisplayP3, "kCGColorSpaceDisplayP3"},
    {QColorSpace::AdobeRgb, "kCGColorSpaceAdobeRGB1998"},
    {QColorSpace::ProPhotoRgb, "kCGColorSpaceROMMRGB"},
}};
constexpr const char* greyColorSpaceName = "kCGColorSpaceGenericGrayGamma2_2";

const Layout* layoutOf(QImage::Format format) {
  for (const auto& layout : layouts)
    if (layout.format == format) return &layout;
  return nullptr;
}

// An untagged image counts as sRGB, as Qt treats it.
std::optional<QString> colorSpaceName(const QImage& image) {
  if (image.format() == QImage::Format_Grayscale8 || image.format() == QImage::Format_Grayscale16)
    return QString::fromLatin1(greyColorSpaceName);
  const QColorSpace space = image.colorSpace();
  if (!space.isValid()) return QString::fromLatin1("kCGColorSpaceSRGB");
  for (const auto& [named, name] : colorSpaceNames)
    if (space == QColorSpace(named)) return QString::fromLatin1(name);
  return std::nullopt;
}

}  // namespace

std::optional<std::uint64_t> RecognitionPixelLayout::minimumByteCount(const RecognitionPixels& p) {
  if (p.width <= 0 || p.height <= 0 || p.bitsPerPixel <= 0 || p.bytesPerRow <= 0) return std::nullopt;
  std::uint64_t rowBits = 0, rows = 0, total = 0;
  if (__builtin_mul_overflow(std::uint64_t(p.width), std::uint64_t(p.bitsPerPixel), &rowBits)) return std::nullopt;
  const std::uint64_t rowBytes = rowBits / 8 + (rowBits % 8 != 0);
  if (std::uint64_t(p.bytesPerRow) < rowBytes) return std::nullopt;
  if (__builtin_mul_overflow(std::uint64_t(p.bytesPerRow), std::uint64_t(p.height - 1), &rows)) return std::nullopt;
  if (__builtin_add_overflow(rows, rowBytes, &total)) return std::nullopt;
  return total;
}

std::optional<std::pair<RecognitionPixels, QImage>> RecognitionPixelLayout::make(const QImage& source) {
  if (source.isNull() || source.width() < 1 || source.height() < 1) return std::nullopt;
  QImage used = source;
  std::optional<QString> name = colorSpaceName(source);
  if (!layoutOf(source.format()) || !name) {
    used = QImage(source.size(), QImage::Format_RGBA8888_Premultiplied);
    if (used.isNull()) return std::nullopt;
    used.fill(Qt::transparent);
    QImage converted = source;
    if (converted.colorSpace().isValid() && converted.colorSpace() != QColorSpace(QColorSpace::SRgb))
      converted.convertToColorSpace(QColorSpace(QColorSpace::SRgb));
    QPainter painter(&used);
    painter.drawImage(0, 0, converted);
    painter.end();
    name = QString::fromLatin1("kCGColorSpaceSRGB");
  }
  const Layout& layout = *layoutOf(used.format());
  RecognitionPixels pixels{used.width(), used.height(), layout.bitsPerComponent, layout.bitsPerPixel,
                           used.bytesPerLine(), layout.bitmapInfo, name, std::nullopt};
  const auto minimum = minimumByteCount(pixels);
  if (!minimum || std::uint64_t(used.sizeInBytes()) < *minimum) return std::nullopt;
  return std::pair{pixels, used};
}

std::optional<QImage> RecognitionPixelLayout::image(const RecognitionPixels& p, std::span<const std::byte> bytes) {
  const auto minimum = minimumByteCount(p);
  if (!minimum || bytes.size() < *minimum) return std::nullopt;
  if (p.width > 65'535 * 4 || p.height > 65'535 * 4) return std::nullopt;
  const Layout* layout = nullptr;
  for (const auto& candidate : layouts)
    if (candidate.bitsPerComponent == p.bitsPerComponent && candidate.bitsPerPixel == p.bitsPerPixel &&
        candidate.bitmapInfo == p.bitmapInfo)
      layout = &candidate;
  if (!layout) return std::nullopt;
  QImage image(int(p.width), int(p.height), layout->format);
  if (image.isNull()) return std::nullopt;
  const std::size_t rowBytes = std::size_t((p.width * p.bitsPerPixel + 7) / 8);
  for (std::int64_t y = 0; y < p.height; ++y)
    std::memcpy(image.scanLine(int(y)), bytes.data() + std::size_t(y) * std::size_t(p.bytesPerRow), rowBytes);
  QColorSpace space(QColorSpace::SRgb);
  for (const auto& [named, name] : colorSpaceNames)
    if (p.colorSpace == QString::fromLatin1(name)) space = QColorSpace(named);
  if (layout->format != QImage::Format_Grayscale8 && layout->format != QImage::Format_Grayscale16)
    image.setColorSpace(space);
  return image;
}

}  // namespace pictavo
