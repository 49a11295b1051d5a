#include "capture/store/image_header.h"

#include <spng.h>

#include <cstdint>
#include <cstring>
#include <memory>

namespace pictavo::ImageHeader {
namespace {

constexpr unsigned char pngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

std::uint16_t bigEndian16(const QByteArray& bytes, qsizetype at) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData() + at);
  return std::uint16_t((p[0] << 8) | p[1]);
}

bool isPng(const QByteArray& bytes) {
  return bytes.size() >= 8 && std::memcmp(bytes.constData(), pngSignature, 8) == 0;
}

// A libspng reader over `bytes`, lenient about checksums: only header facts are read, never pixels.
using SpngReader = std::unique_ptr<spng_ctx, decltype(&spng_ctx_free)>;
SpngReader pngReader(const QByteArray& bytes) {
  SpngReader ctx(spng_ctx_new(0), spng_ctx_free);
  if (!ctx) return ctx;
  spng_set_crc_action(ctx.get(), SPNG_CRC_USE, SPNG_CRC_USE);
  if (spng_set_png_buffer(ctx.get(), bytes.constData(), std::size_t(bytes.size())) != 0) ctx.reset();
  return ctx;
}

std::optional<double> pngDpi(const QByteArray& bytes) {
  SpngReader ctx = pngReader(bytes);
  spng_phys phys{};
  if (!ctx || spng_get_phys(ctx.get(), &phys) != 0) return std::nullopt;
  if (phys.unit_specifier != 1) return std::nullopt;  // only an aspect ratio
  return phys.ppu_x * 0.0254;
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
  if (!isPng(bytes)) return std::nullopt;
  SpngReader ctx = pngReader(bytes);
  spng_ihdr ihdr{};
  if (!ctx || spng_get_ihdr(ctx.get(), &ihdr) != 0) return std::nullopt;
  return PixelSize{ihdr.width, ihdr.height};
}

std::optional<double> horizontalDpi(const QByteArray& head) {
  if (isPng(head)) return pngDpi(head);
  return jpegDpi(head);
}

}  // namespace pictavo::ImageHeader
