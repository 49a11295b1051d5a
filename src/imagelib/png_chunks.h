#pragma once

#include "imagelib/library_error.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace pictavo::imagelib {

inline constexpr std::array<std::uint8_t, 8> kPngSignature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

struct PngChunk {
  std::array<char, 4> type{};
  Bytes data;

  std::string_view typeName() const { return {type.data(), 4}; }
  bool is(std::string_view name) const { return typeName() == name; }
  bool critical() const { return (type[0] & 0x20) == 0; }
};

// The chunk list of a PNG stream. Failures carry the container reader's messages.
std::expected<std::vector<PngChunk>, std::string> parsePngChunks(ByteView bytes);
Bytes serializePngChunks(const std::vector<PngChunk>& chunks);
PngChunk makePngChunk(std::string_view type, Bytes data);

std::uint32_t pngCrc(std::string_view type, ByteView data);

// zlib streams as PNG stores them (iCCP profiles, image data).
Bytes zlibCompress(ByteView data, int level);
std::optional<Bytes> zlibDecompress(ByteView data, std::size_t limit);

// The ICC profile and EXIF block of a chunk list, each when present.
std::optional<Bytes> pngIccProfile(const std::vector<PngChunk>& chunks);
std::optional<Bytes> pngExif(const std::vector<PngChunk>& chunks);
// Replaces every iCCP chunk by one named "icc" right after IHDR.
void setPngIccProfile(std::vector<PngChunk>& chunks, ByteView profile);
// Replaces every eXIf chunk by one right before IEND.
void setPngExif(std::vector<PngChunk>& chunks, ByteView exif);

inline constexpr const char* kSignatureMismatch = "the file signature didn't match the expected signature";
inline constexpr const char* kCrcMismatch = "the chunk CRC didn't match the expected calculated CRC";
inline constexpr const char* kTruncatedChunk = "a truncated chunk was read";

}  // namespace pictavo::imagelib
