#include "capture/store/image_header.h"

#include <cstdint>
#include <cstring>

namespace pictavo::ImageHeader {
namespace {

constexpr unsigned char pngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

std::uint32_t bigEndian32(const QByteArray& bytes, qsizetype at) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData() + at);
  return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

std::uint16_t bigEndian16(const QByteArray& bytes, qsizetype at) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData() + at);
  return std::uint16_t((p[0] << 8) | p[1]);
}

bool isPng(const QByteArray& bytes) {
  return bytes.size() >= 8 && std::memcmp(bytes.constData(), pngSignature, 8) == 0;
}

std::optional<double> pngDpi(const QByteArray& bytes) {
  qsizetype at = 8;
  while (at + 8 <= bytes.size()) {
    const std::uint32_t length = bigEndian32(bytes, at);
    const QByteArray type = bytes.mid(at + 4, 4);
    if (type == "IDAT" || type == "IEND") return std::nullopt;
    if (type == "pHYs" && length == 9 && at + 8 + 9 <= bytes.size()) {
      const std::uint32_t perUnitX = bigEndian32(bytes, at + 8);
      const unsigned char unit = static_cast<unsigned char>(bytes[at + 16]);
      if (unit != 1) return std::nullopt;  // only an aspect ratio
      return perUnitX * 0.0254;
    }
    at += 12 + qsizetype(length);
  }
  return std::nullopt;
}

std::optional<double> jpegDpi(const QByteArray& bytes) {
  if (bytes.size() < 4 || static_cast<unsigned char>(bytes[0]) != 0xFF || static_cast<unsigned char>(bytes[1]) != 0xD8)
    return std::nullopt;
  qsizetype at = 2;
  while (at + 4 <= bytes.size()) {
    if (static_cast<unsigned char>(bytes[at]) != 0xFF) return std::nullopt;
    const unsigned char marker = static_cast<unsigned char>(bytes[at + 1]);
    if (marker == 0xDA || marker == 0xD9) return std::nullopt;  // image data starts
    const std::uint16_t length = bigEndian16(bytes, at + 2);
    if (marker == 0xE0 && length >= 16 && at + 2 + length <= bytes.size() &&
        bytes.mid(at + 4, 5) == QByteArray("JFIF\0", 5)) {
      const unsigned char unit = static_cast<unsigned char>(bytes[at + 11]);
      const std::uint16_t x = bigEndian16(bytes, at + 12);
      if (unit == 1) return double(x);
      if (unit == 2) return x * 2.54;
      return std::nullopt;
    }
    at += 2 + length;
  }
  return std::nullopt;
}

}  // namespace

std::optional<PixelSize> pngPixelSize(const QByteArray& bytes) {
  if (!isPng(bytes) || bytes.size() < 24 || bytes.mid(12, 4) != "IHDR") return std::nullopt;
  return PixelSize{bigEndian32(bytes, 16), bigEndian32(bytes, 20)};
}

std::optional<double> horizontalDpi(const QByteArray& head) {
  if (isPng(head)) return pngDpi(head);
  return jpegDpi(head);
}

}  // namespace pictavo::ImageHeader
