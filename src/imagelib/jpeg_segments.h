#pragma once

#include "imagelib/library_error.h"

#include <optional>
#include <string>

namespace pictavo::imagelib {

// The segments of a JPEG stream up to the start of scan; the scan and everything after it stay raw.
struct JpegSegment {
  std::uint8_t marker = 0;
  Bytes data;  // payload without the length field
};

struct JpegStream {
  std::vector<JpegSegment> segments;
  Bytes tail;  // from the SOS marker to the end
};

std::expected<JpegStream, std::string> parseJpeg(ByteView bytes);
Bytes serializeJpeg(const JpegStream& stream);

std::optional<Bytes> jpegIccProfile(const JpegStream& stream);
std::optional<Bytes> jpegExif(const JpegStream& stream);
// Replaces the ICC segments with the profile's chunks, in ascending order, after the leading APP0/EXIF
// segments. False when the profile needs more than 255 chunks.
bool setJpegIccProfile(JpegStream& stream, ByteView profile);
// Replaces the EXIF segments with one APP1 right after SOI (and a leading APP0).
bool setJpegExif(JpegStream& stream, ByteView exif);

}  // namespace pictavo::imagelib
