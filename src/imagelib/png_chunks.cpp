#include "imagelib/png_chunks.h"

#include "imagelib/byte_order.h"

#include <libdeflate.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace pictavo::imagelib {

std::uint32_t pngCrc(std::string_view type, ByteView data) {
  const std::uint32_t crc = libdeflate_crc32(0, type.data(), type.size());
  // A null buffer asks libdeflate for the initial value, so empty data must not reach it.
  return data.empty() ? crc : libdeflate_crc32(crc, data.data(), data.size());
}

std::expected<std::vector<PngChunk>, std::string> parsePngChunks(ByteView bytes) {
  if (bytes.size() < kPngSignature.size() || !std::equal(kPngSignature.begin(), kPngSignature.end(), bytes.begin()))
    return std::unexpected(kSignatureMismatch);
  std::vector<PngChunk> chunks;
  std::size_t at = kPngSignature.size();
  while (at < bytes.size()) {
    if (bytes.size() - at < 12) return std::unexpected(kTruncatedChunk);
    const std::uint32_t length = readBE32(&bytes[at]);
    if (length > bytes.size() - at - 12) return std::unexpected(kTruncatedChunk);
    PngChunk chunk;
    std::memcpy(chunk.type.data(), &bytes[at + 4], 4);
    chunk.data.assign(bytes.begin() + at + 8, bytes.begin() + at + 8 + length);
    const std::uint32_t stored = readBE32(&bytes[at + 8 + length]);
    if (stored != pngCrc(chunk.typeName(), chunk.data)) return std::unexpected(kCrcMismatch);
    const bool end = chunk.is("IEND");
    chunks.push_back(std::move(chunk));
    at += 12 + length;
    if (end) break;
  }
  if (chunks.empty() || !chunks.back().is("IEND")) return std::unexpected(kTruncatedChunk);
  return chunks;
}

PngChunk makePngChunk(std::string_view type, Bytes data) {
  PngChunk c;
  std::memcpy(c.type.data(), type.data(), 4);
  c.data = std::move(data);
  return c;
}

Bytes serializePngChunks(const std::vector<PngChunk>& chunks) {
  std::size_t total = kPngSignature.size();
  for (const auto& c : chunks) total += 12 + c.data.size();
  Bytes out;
  out.reserve(total);
  out.insert(out.end(), kPngSignature.begin(), kPngSignature.end());
  for (const auto& c : chunks) {
    appendBE32(out, static_cast<std::uint32_t>(c.data.size()));
    out.insert(out.end(), c.type.begin(), c.type.end());
    out.insert(out.end(), c.data.begin(), c.data.end());
    appendBE32(out, pngCrc(c.typeName(), c.data));
  }
  return out;
}

Bytes zlibCompress(ByteView data, int level) {
  std::unique_ptr<libdeflate_compressor, decltype(&libdeflate_free_compressor)> c(
      libdeflate_alloc_compressor(level), libdeflate_free_compressor);
  if (!c) throw std::bad_alloc();
  Bytes out(libdeflate_zlib_compress_bound(c.get(), data.size()));
  const std::size_t n = libdeflate_zlib_compress(c.get(), data.data(), data.size(), out.data(), out.size());
  out.resize(n);
  return out;
}

std::optional<Bytes> zlibDecompress(ByteView data, std::size_t limit) {
  std::unique_ptr<libdeflate_decompressor, decltype(&libdeflate_free_decompressor)> d(
      libdeflate_alloc_decompressor(), libdeflate_free_decompressor);
  if (!d) throw std::bad_alloc();
  std::size_t capacity = std::min<std::size_t>(limit, std::max<std::size_t>(data.size() * 4, 4096));
  for (;;) {
    Bytes out(capacity);
    std::size_t actual = 0;
    const auto r = libdeflate_zlib_decompress(d.get(), data.data(), data.size(), out.data(), out.size(), &actual);
    if (r == LIBDEFLATE_SUCCESS) {
      out.resize(actual);
      return out;
    }
    if (r != LIBDEFLATE_INSUFFICIENT_SPACE || capacity >= limit) return std::nullopt;
    capacity = std::min(limit, capacity * 4);
  }
}

std::optional<Bytes> pngIccProfile(const std::vector<PngChunk>& chunks) {
  for (const auto& c : chunks) {
    if (!c.is("iCCP")) continue;
    const auto nul = std::find(c.data.begin(), c.data.end(), 0);
    if (nul == c.data.end() || c.data.end() - nul < 2) return std::nullopt;
    return zlibDecompress(ByteView(&*(nul + 2), static_cast<std::size_t>(c.data.end() - nul - 2)), 64u << 20);
  }
  return std::nullopt;
}

std::optional<Bytes> pngExif(const std::vector<PngChunk>& chunks) {
  for (const auto& c : chunks)
    if (c.is("eXIf")) return c.data;
  return std::nullopt;
}

void setPngIccProfile(std::vector<PngChunk>& chunks, ByteView profile) {
  std::erase_if(chunks, [](const PngChunk& c) { return c.is("iCCP"); });
  Bytes data{'i', 'c', 'c', 0, 0};
  const Bytes packed = zlibCompress(profile, 9);
  data.insert(data.end(), packed.begin(), packed.end());
  const auto ihdr = std::find_if(chunks.begin(), chunks.end(), [](const PngChunk& c) { return c.is("IHDR"); });
  chunks.insert(ihdr == chunks.end() ? chunks.begin() : ihdr + 1, makePngChunk("iCCP", std::move(data)));
}

void setPngExif(std::vector<PngChunk>& chunks, ByteView exif) {
  std::erase_if(chunks, [](const PngChunk& c) { return c.is("eXIf"); });
  const auto iend = std::find_if(chunks.begin(), chunks.end(), [](const PngChunk& c) { return c.is("IEND"); });
  chunks.insert(iend, makePngChunk("eXIf", Bytes(exif.begin(), exif.end())));
}

}  // namespace pictavo::imagelib
