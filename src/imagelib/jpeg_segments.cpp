#include "imagelib/jpeg_segments.h"

#include "imagelib/byte_order.h"
#include "imagelib/png_chunks.h"

#include <algorithm>
#include <cstring>
#include <map>

namespace pictavo::imagelib {
namespace {

constexpr std::uint8_t kApp0 = 0xE0, kApp1 = 0xE1, kApp2 = 0xE2, kSos = 0xDA;
constexpr char kIccTag[] = "ICC_PROFILE";  // with its NUL: 12 bytes
constexpr std::size_t kIccHeader = 14;
constexpr std::size_t kIccChunk = 65519;
constexpr char kExifTag[] = "Exif\0";  // "Exif" NUL NUL: 6 bytes with the literal's NUL

bool isIccSegment(const JpegSegment& s) {
  return s.marker == kApp2 && s.data.size() >= kIccHeader && std::memcmp(s.data.data(), kIccTag, 12) == 0;
}
bool isExifSegment(const JpegSegment& s) {
  return s.marker == kApp1 && s.data.size() >= 6 && std::memcmp(s.data.data(), kExifTag, 6) == 0;
}

// Index after the leading segments of the given markers (checked in order of appearance).
std::size_t afterLeading(const JpegStream& stream, bool includeExif) {
  std::size_t i = 0;
  while (i < stream.segments.size() &&
         (stream.segments[i].marker == kApp0 || (includeExif && isExifSegment(stream.segments[i]))))
    ++i;
  return i;
}

}  // namespace

std::expected<JpegStream, std::string> parseJpeg(ByteView bytes) {
  if (bytes.size() < 2 || bytes[0] != 0xFF || bytes[1] != 0xD8) return std::unexpected(kSignatureMismatch);
  JpegStream stream;
  std::size_t at = 2;
  for (;;) {
    if (at >= bytes.size()) return std::unexpected(kTruncatedChunk);
    if (bytes[at] != 0xFF) return std::unexpected(kSignatureMismatch);
    while (at < bytes.size() && bytes[at] == 0xFF) ++at;  // fill bytes
    if (at >= bytes.size()) return std::unexpected(kTruncatedChunk);
    const std::uint8_t marker = bytes[at];
    const std::size_t markerStart = at - 1;
    ++at;
    if (marker == kSos || marker == 0xD9) {
      stream.tail.assign(bytes.begin() + markerStart, bytes.end());
      return stream;
    }
    if ((marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) {
      stream.segments.push_back({marker, {}});
      continue;
    }
    if (bytes.size() - at < 2) return std::unexpected(kTruncatedChunk);
    const std::size_t length = readBE16(&bytes[at]);
    if (length < 2 || length > bytes.size() - at) return std::unexpected(kTruncatedChunk);
    stream.segments.push_back({marker, Bytes(bytes.begin() + at + 2, bytes.begin() + at + length)});
    at += length;
  }
}

Bytes serializeJpeg(const JpegStream& stream) {
  Bytes out{0xFF, 0xD8};
  for (const auto& s : stream.segments) {
    out.push_back(0xFF);
    out.push_back(s.marker);
    if ((s.marker >= 0xD0 && s.marker <= 0xD7) || s.marker == 0x01) continue;
    const std::size_t length = s.data.size() + 2;
    out.push_back(static_cast<std::uint8_t>(length >> 8));
    out.push_back(static_cast<std::uint8_t>(length));
    out.insert(out.end(), s.data.begin(), s.data.end());
  }
  out.insert(out.end(), stream.tail.begin(), stream.tail.end());
  return out;
}

std::optional<Bytes> jpegIccProfile(const JpegStream& stream) {
  std::map<std::uint8_t, const JpegSegment*> chunks;
  for (const auto& s : stream.segments)
    if (isIccSegment(s)) chunks.emplace(s.data[12], &s);
  if (chunks.empty()) return std::nullopt;
  Bytes profile;
  for (const auto& [number, segment] : chunks)
    profile.insert(profile.end(), segment->data.begin() + kIccHeader, segment->data.end());
  return profile;
}

std::optional<Bytes> jpegExif(const JpegStream& stream) {
  for (const auto& s : stream.segments)
    if (isExifSegment(s)) return Bytes(s.data.begin() + 6, s.data.end());
  return std::nullopt;
}

bool setJpegIccProfile(JpegStream& stream, ByteView profile) {
  const std::size_t count = (profile.size() + kIccChunk - 1) / kIccChunk;
  if (count > 255) return false;
  std::erase_if(stream.segments, isIccSegment);
  std::vector<JpegSegment> chunks;
  for (std::size_t i = 0; i < count; ++i) {
    JpegSegment s{kApp2, Bytes(kIccTag, kIccTag + 12)};
    s.data.push_back(static_cast<std::uint8_t>(i + 1));
    s.data.push_back(static_cast<std::uint8_t>(count));
    const std::size_t begin = i * kIccChunk;
    const std::size_t end = std::min(profile.size(), begin + kIccChunk);
    s.data.insert(s.data.end(), profile.begin() + begin, profile.begin() + end);
    chunks.push_back(std::move(s));
  }
  const auto at = stream.segments.begin() + static_cast<std::ptrdiff_t>(afterLeading(stream, true));
  stream.segments.insert(at, chunks.begin(), chunks.end());
  return true;
}

bool setJpegExif(JpegStream& stream, ByteView exif) {
  if (exif.size() + 6 + 2 > 0xFFFF) return false;
  std::erase_if(stream.segments, isExifSegment);
  JpegSegment s{kApp1, Bytes(kExifTag, kExifTag + 6)};
  s.data.insert(s.data.end(), exif.begin(), exif.end());
  const auto at = stream.segments.begin() + static_cast<std::ptrdiff_t>(afterLeading(stream, false));
  stream.segments.insert(at, std::move(s));
  return true;
}

}  // namespace pictavo::imagelib
