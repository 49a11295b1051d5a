#include "imagelib/metadata.h"

#include "imagelib/byte_order.h"
#include "imagelib/jpeg_segments.h"
#include "imagelib/png_chunks.h"
#include "imagelib/sniffer.h"
#include "imagelib/webp_container.h"

#include <cstring>

namespace pictavo::imagelib {
namespace {

constexpr std::uint16_t kOrientationTag = 0x0112;

// The EXIF block stored in a container, without any "Exif\0\0" prefix.
std::optional<Bytes> findExifBlock(ByteView image) {
  std::optional<Bytes> block;
  switch (sniffKind(image)) {
    case ImageKind::jpeg:
      if (auto s = parseJpeg(image)) block = jpegExif(*s);
      break;
    case ImageKind::png:
      if (auto c = parsePngChunks(image)) block = pngExif(*c);
      break;
    case ImageKind::webp:
      if (auto c = parseWebPChunks(image))
        for (auto& chunk : *c)
          if (chunk.is("EXIF")) block = std::move(chunk.data);
      break;
    case ImageKind::tiff: block = Bytes(image.begin(), image.end()); break;
    default: break;
  }
  if (block && block->size() >= 6 && std::memcmp(block->data(), "Exif\0\0", 6) == 0)
    block->erase(block->begin(), block->begin() + 6);
  return block;
}

struct TiffReader {
  ByteView b;
  bool little;
  std::uint16_t u16(std::size_t at) const { return little ? readLE16(&b[at]) : readBE16(&b[at]); }
  std::uint32_t u32(std::size_t at) const { return little ? readLE32(&b[at]) : readBE32(&b[at]); }
};

std::optional<TiffReader> tiffReader(ByteView b) {
  if (b.size() < 8) return std::nullopt;
  if (b[0] == 'I' && b[1] == 'I') return TiffReader{b, true};
  if (b[0] == 'M' && b[1] == 'M') return TiffReader{b, false};
  return std::nullopt;
}

std::uint16_t orientationFromExif(ByteView exif) {
  const auto r = tiffReader(exif);
  if (!r) return 1;
  const std::size_t ifd = r->u32(4);
  if (ifd > exif.size() || exif.size() - ifd < 2) return 1;
  const std::size_t count = r->u16(ifd);
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t entry = ifd + 2 + i * 12;
    if (entry + 12 > exif.size()) break;
    if (r->u16(entry) != kOrientationTag) continue;
    const std::uint16_t type = r->u16(entry + 2);
    const std::uint32_t n = r->u32(entry + 4);
    const std::size_t size = type == 1 ? 1 : type == 3 ? 2 : type == 4 ? 4 : 0;
    if (size == 0 || n == 0) return 1;
    std::size_t at = entry + 8;
    if (std::size_t{n} * size > 4) {
      at = r->u32(entry + 8);
      if (at > exif.size() || exif.size() - at < size) return 1;
    }
    const std::uint32_t value = type == 1 ? exif[at] : type == 3 ? r->u16(at) : r->u32(at);
    return value > 0xFFFF ? 1 : static_cast<std::uint16_t>(value);
  }
  return 1;
}

}  // namespace

std::uint16_t read_orientation(ByteView image) {
  const auto exif = findExifBlock(image);
  return exif ? orientationFromExif(*exif) : 1;
}

Bytes orientationBlock(std::uint16_t orientation) {
  return Bytes{'I', 'I', 42, 0, 8, 0, 0, 0, 1, 0, 0x12, 0x01, 3, 0, 1, 0, 0, 0,
               static_cast<std::uint8_t>(orientation), static_cast<std::uint8_t>(orientation >> 8),
               0, 0, 0, 0, 0, 0};
}

std::optional<Bytes> orientation_only_exif(ByteView image, const Parameters& parameters,
                                           std::optional<std::uint16_t> sourceOrientation) {
  if (parameters.keepMetadata != 0 || parameters.keepOrientation != 1) return std::nullopt;
  const std::uint16_t orientation = sourceOrientation ? *sourceOrientation : read_orientation(image);
  if (orientation <= 1) return std::nullopt;
  return orientationBlock(orientation);
}

Bytes rewrite_orientation(ByteView exif, std::uint16_t orientation) {
  Bytes copy(exif.begin(), exif.end());
  const auto r = tiffReader(exif);
  if (!r) return copy;
  const std::size_t ifd = r->u32(4);
  if (ifd > exif.size() || exif.size() - ifd < 2) return copy;
  const std::size_t count = r->u16(ifd);
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t entry = ifd + 2 + i * 12;
    if (entry + 12 > exif.size()) break;
    if (r->u16(entry) == kOrientationTag && r->u16(entry + 2) == 3 && r->u32(entry + 4) == 1) {
      const auto hi = static_cast<std::uint8_t>(orientation >> 8), lo = static_cast<std::uint8_t>(orientation);
      copy[entry + 8] = r->little ? lo : hi;
      copy[entry + 9] = r->little ? hi : lo;
      return copy;
    }
  }
  return copy;
}

Image apply_orientation(const Image& image, std::uint16_t orientation) {
  if (orientation < 2 || orientation > 8) return image;
  const bool swap = orientation >= 5;
  Image out;
  out.channels = image.channels;
  out.width = swap ? image.height : image.width;
  out.height = swap ? image.width : image.height;
  out.pixels.resize(image.pixels.size());
  const std::uint32_t W = image.width, H = image.height, c = image.channels;
  for (std::uint32_t y = 0; y < out.height; ++y) {
    for (std::uint32_t x = 0; x < out.width; ++x) {
      // The source pixel shown at (x, y) of the upright picture.
      std::uint32_t sx = 0, sy = 0;
      switch (orientation) {
        case 2: sx = W - 1 - x; sy = y; break;
        case 3: sx = W - 1 - x; sy = H - 1 - y; break;
        case 4: sx = x; sy = H - 1 - y; break;
        case 5: sx = y; sy = x; break;
        case 6: sx = y; sy = H - 1 - x; break;
        case 7: sx = W - 1 - y; sy = H - 1 - x; break;
        case 8: sx = W - 1 - y; sy = x; break;
      }
      std::memcpy(&out.pixels[(std::size_t{y} * out.width + x) * c], &image.pixels[(std::size_t{sy} * W + sx) * c], c);
    }
  }
  return out;
}

std::expected<ContainerMetadata, std::string> read_container_metadata(ByteView image) {
  ContainerMetadata m;
  switch (sniffKind(image)) {
    case ImageKind::jpeg: {
      auto s = parseJpeg(image);
      if (!s) return std::unexpected(s.error());
      m.icc = jpegIccProfile(*s);
      m.exif = jpegExif(*s);
      break;
    }
    case ImageKind::png: {
      auto c = parsePngChunks(image);
      if (!c) return std::unexpected(c.error());
      m.icc = pngIccProfile(*c);
      m.exif = pngExif(*c);
      break;
    }
    case ImageKind::webp: {
      auto c = parseWebPChunks(image);
      if (!c) return std::unexpected(c.error());
      for (auto& chunk : *c) {
        if (chunk.is("ICCP")) m.icc = std::move(chunk.data);
        else if (chunk.is("EXIF")) m.exif = std::move(chunk.data);
      }
      break;
    }
    default: break;
  }
  return m;
}

std::expected<Bytes, ContainerWriteError> write_container_metadata(ByteView image, const std::optional<Bytes>& icc,
                                                                   const std::optional<Bytes>& exif) {
  using F = ContainerWriteFailure;
  switch (sniffKind(image)) {
    case ImageKind::jpeg: {
      auto s = parseJpeg(image);
      if (!s) return std::unexpected(ContainerWriteError{F::unparsable, s.error()});
      if (icc && !setJpegIccProfile(*s, *icc))
        return std::unexpected(ContainerWriteError{F::serializing, "the ICC profile is too large for a JPEG"});
      if (exif && !setJpegExif(*s, *exif))
        return std::unexpected(ContainerWriteError{F::serializing, "the EXIF block is too large for a JPEG"});
      return serializeJpeg(*s);
    }
    case ImageKind::png: {
      auto c = parsePngChunks(image);
      if (!c) return std::unexpected(ContainerWriteError{F::unparsable, c.error()});
      if (icc) setPngIccProfile(*c, *icc);
      if (exif) setPngExif(*c, *exif);
      return serializePngChunks(*c);
    }
    case ImageKind::webp: {
      auto out = setWebPMetadata(image, icc, exif);
      if (!out)
        return std::unexpected(
            ContainerWriteError{out.error().parseError ? F::unparsable : F::serializing, out.error().message});
      return std::move(*out);
    }
    default: return std::unexpected(ContainerWriteError{F::notAContainer, "not a JPEG, PNG or WebP container"});
  }
}

}  // namespace pictavo::imagelib
