#include "imagelib/dispatch.h"

#include "imagelib/converter.h"
#include "imagelib/jpeg_path.h"
#include "imagelib/png_path.h"
#include "imagelib/sniffer.h"
#include "imagelib/webp_path.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace pictavo::imagelib {
namespace {

constexpr const char* kNotSupported = "Format not supported for compression in memory";

LibResult<Bytes> readWholeFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return failure(10410, describeOsError(errno));
  Bytes bytes;
  struct stat st {};
  if (::fstat(fd, &st) == 0 && st.st_size > 0) bytes.reserve(static_cast<std::size_t>(st.st_size));
  std::uint8_t buffer[1 << 16];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int error = errno;
      ::close(fd);
      return failure(10410, describeOsError(error));
    }
    if (n == 0) break;
    bytes.insert(bytes.end(), buffer, buffer + n);
  }
  ::close(fd);
  return bytes;
}

}  // namespace

LibResult<Bytes> compress_in_memory(Bytes input, const Parameters& parameters,
                                    std::optional<std::uint16_t> sourceOrientation) {
  const Bytes owned = std::move(input);
  const auto mime = sniffMimeType(owned);
  if (!mime) return failure(10200, kNotSupported);
  switch (kindOfMimeType(mime)) {
    case ImageKind::jpeg: return compress_jpeg(owned, parameters, sourceOrientation);
    case ImageKind::png: return compress_png(owned, parameters, sourceOrientation);
    case ImageKind::webp: return compress_webp(owned, parameters, sourceOrientation);
    default: return failure(10200, kNotSupported);
  }
}

LibResult<void> convert_file(std::string inputPath, std::string outputPath, std::uint32_t target,
                             const Parameters& parameters) {
  const std::string in = std::move(inputPath);
  const std::string out = std::move(outputPath);
  const ImageKind detected = kindOfMimeType(sniffFileMimeType(in));
  if (static_cast<std::uint32_t>(detected) == target) return failure(10406, "Cannot convert to the same format");

  auto bytes = readWholeFile(in);
  if (!bytes) return std::unexpected(bytes.error());

  auto converted = convert_image(std::move(*bytes), target, parameters);
  if (!converted) return failure(10411, converted.error().rendered());

  const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return failure(10412, describeOsError(errno));
  std::size_t written = 0;
  while (written < converted->size()) {
    const ssize_t n = ::write(fd, converted->data() + written, converted->size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int error = errno;
      ::close(fd);
      return failure(10413, describeOsError(error));
    }
    written += static_cast<std::size_t>(n);
  }
  if (::close(fd) != 0 && errno != EINTR) return failure(10413, describeOsError(errno));
  return {};
}

}  // namespace pictavo::imagelib
