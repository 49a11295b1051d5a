#include "media/export/gif_assembler.h"

#include <algorithm>
#include <string_view>

namespace pictavo {
namespace {

void appendLittle16(GIFAssembler::Bytes& bytes, unsigned value) {
  bytes.push_back(std::uint8_t(value & 0xFF));
  bytes.push_back(std::uint8_t((value >> 8) & 0xFF));
}

std::size_t colorTableBytes(std::uint8_t packed) { return 3u * (std::size_t(1) << ((packed & 7) + 1)); }

}  // namespace

void GIFAssembler::start(int width, int height) {
  started_ = true;
  constexpr std::string_view signature = "GIF89a";
  data_.insert(data_.end(), signature.begin(), signature.end());
  appendLittle16(data_, unsigned(width) & 0xFFFF);
  appendLittle16(data_, unsigned(height) & 0xFFFF);
  data_.insert(data_.end(), {0x00, 0x00, 0x00, 0x21, 0xFF, 0x0B});
  constexpr std::string_view application = "NETSCAPE2.0";
  data_.insert(data_.end(), application.begin(), application.end());
  data_.insert(data_.end(), {0x03, 0x01, 0x00, 0x00, 0x00});
}

std::expected<std::size_t, GIFAssembler::Malformed> GIFAssembler::skipSubBlocks(std::size_t start,
                                                                                 const Bytes& bytes) {
  std::size_t i = start;
  while (i < bytes.size()) {
    const std::size_t length = bytes[i];
    if (length == 0) return i + 1;
    i += length + 1;
  }
  return std::unexpected(Malformed{});
}

std::expected<void, GIFAssembler::Malformed> GIFAssembler::add(const Bytes& b, int delay) {
  const std::size_t n = b.size();
  if (n < 14 || b[0] != 'G' || b[1] != 'I' || b[2] != 'F') return std::unexpected(Malformed{});
  const std::uint8_t screenPacked = b[10];
  const bool hasGlobal = screenPacked & 0x80;
  std::size_t globalStart = 13, globalEnd = 13;
  if (hasGlobal) {
    globalEnd = 13 + colorTableBytes(screenPacked);
    // A table with nothing after it cannot hold an image.
    if (n <= globalEnd) return std::unexpected(Malformed{});
  }
  std::size_t at = globalEnd;
  while (at < n) {
    if (b[at] == 0x21) {
      at += 2;
      while (true) {
        if (at >= n) return std::unexpected(Malformed{});
        const std::size_t length = b[at];
        if (length == 0) {
          ++at;
          break;
        }
        at += length + 1;
      }
      if (at == n) return std::unexpected(Malformed{});
      continue;
    }
    if (b[at] != 0x2C) return std::unexpected(Malformed{});
    if (n < at + 10) return std::unexpected(Malformed{});
    Bytes descriptor(b.begin() + std::ptrdiff_t(at), b.begin() + std::ptrdiff_t(at + 10));
    const std::uint8_t packed = descriptor[9];
    std::size_t tableStart = 0, tableEnd = 0, dataStart = 0;
    if (packed & 0x80) {
      tableStart = at + 10;
      tableEnd = tableStart + colorTableBytes(packed);
      if (n < tableEnd) return std::unexpected(Malformed{});
      dataStart = tableEnd;
    } else {
      if (!hasGlobal) return std::unexpected(Malformed{});
      tableStart = globalStart;
      tableEnd = globalEnd;
      descriptor[9] = std::uint8_t((screenPacked & 0x07) | (packed & 0x40) | 0x80);
      dataStart = at + 10;
    }
    const auto dataEnd = skipSubBlocks(dataStart + 1, b);
    if (!dataEnd) return std::unexpected(dataEnd.error());
    const unsigned written = unsigned(std::clamp(delay, 0, 65535));
    data_.insert(data_.end(), {0x21, 0xF9, 0x04, 0x04});
    appendLittle16(data_, written);
    data_.insert(data_.end(), {0x00, 0x00});
    data_.insert(data_.end(), descriptor.begin(), descriptor.end());
    data_.insert(data_.end(), b.begin() + std::ptrdiff_t(tableStart), b.begin() + std::ptrdiff_t(tableEnd));
    data_.insert(data_.end(), b.begin() + std::ptrdiff_t(dataStart), b.begin() + std::ptrdiff_t(*dataEnd));
    return {};
  }
  return std::unexpected(Malformed{});
}

GIFAssembler::Bytes GIFAssembler::finished() const {
  Bytes file = data_;
  file.push_back(0x3B);
  return file;
}

}  // namespace pictavo
