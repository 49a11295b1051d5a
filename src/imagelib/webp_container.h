#pragma once

#include "imagelib/library_error.h"

#include <optional>
#include <string>

namespace pictavo::imagelib {

struct WebPChunk {
  std::array<char, 4> fourcc{};
  Bytes data;
  bool is(std::string_view name) const { return std::string_view(fourcc.data(), 4) == name; }
};

// The chunks of a RIFF/WEBP container. Failures carry the container reader's messages.
std::expected<std::vector<WebPChunk>, std::string> parseWebPChunks(ByteView bytes);

// Sets the profile and EXIF block in the extended layout (VP8X). `parseError` is set when the bytes are not a
// WebP container that can be parsed; otherwise the error is the writer's.
struct WebPWriteError {
  bool parseError = false;
  std::string message;
};
std::expected<Bytes, WebPWriteError> setWebPMetadata(ByteView webp, const std::optional<Bytes>& icc,
                                                     const std::optional<Bytes>& exif);

}  // namespace pictavo::imagelib
