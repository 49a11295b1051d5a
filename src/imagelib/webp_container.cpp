#include "imagelib/webp_container.h"

#include "imagelib/byte_order.h"
#include "imagelib/png_chunks.h"

#include <webp/mux.h>

#include <cstring>
#include <memory>

namespace pictavo::imagelib {

std::expected<std::vector<WebPChunk>, std::string> parseWebPChunks(ByteView bytes) {
  if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WEBP", 4) != 0)
    return std::unexpected(kSignatureMismatch);
  const std::size_t riffSize = readLE32(bytes.data() + 4);
  if (riffSize < 4 || riffSize > bytes.size() - 8) return std::unexpected(kTruncatedChunk);
  const std::size_t end = 8 + riffSize;
  std::vector<WebPChunk> chunks;
  std::size_t at = 12;
  while (at < end) {
    if (end - at < 8) return std::unexpected(kTruncatedChunk);
    const std::size_t size = readLE32(&bytes[at + 4]);
    if (size > end - at - 8) return std::unexpected(kTruncatedChunk);
    WebPChunk c;
    std::memcpy(c.fourcc.data(), &bytes[at], 4);
    c.data.assign(bytes.begin() + at + 8, bytes.begin() + at + 8 + size);
    chunks.push_back(std::move(c));
    at += 8 + size + (size & 1);
  }
  return chunks;
}

std::expected<Bytes, WebPWriteError> setWebPMetadata(ByteView webp, const std::optional<Bytes>& icc,
                                                     const std::optional<Bytes>& exif) {
  if (auto parsed = parseWebPChunks(webp); !parsed) return std::unexpected(WebPWriteError{true, parsed.error()});
  const WebPData input{webp.data(), webp.size()};
  std::unique_ptr<WebPMux, decltype(&WebPMuxDelete)> mux(WebPMuxCreate(&input, 1), WebPMuxDelete);
  if (!mux) return std::unexpected(WebPWriteError{true, "the WebP container could not be parsed"});
  auto set = [&](const char* fourcc, const Bytes& data) {
    const WebPData chunk{data.data(), data.size()};
    return WebPMuxSetChunk(mux.get(), fourcc, &chunk, 1);
  };
  if (icc && set("ICCP", *icc) != WEBP_MUX_OK)
    return std::unexpected(WebPWriteError{false, "Cannot write the ICC profile into the WebP container"});
  if (exif && set("EXIF", *exif) != WEBP_MUX_OK)
    return std::unexpected(WebPWriteError{false, "Cannot write the EXIF block into the WebP container"});
  WebPData out;
  WebPDataInit(&out);
  if (WebPMuxAssemble(mux.get(), &out) != WEBP_MUX_OK)
    return std::unexpected(WebPWriteError{false, "Cannot assemble the WebP container"});
  Bytes result(out.bytes, out.bytes + out.size);
  WebPDataClear(&out);
  return result;
}

}  // namespace pictavo::imagelib
