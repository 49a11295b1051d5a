#include "imagelib/sniffer.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

namespace pictavo::imagelib {
namespace {

// A signature: bytes at an offset; '?' in a pattern matches any byte where `wildcards` is set.
struct Signature {
  std::size_t offset;
  std::string_view bytes;
  bool wildcards;
  std::string_view mime;
};

using namespace std::string_view_literals;

// Order matters: the more specific TIFF-based kinds come before plain TIFF.
constexpr std::array kSignatures{
    Signature{0, "\xFF\xD8\xFF"sv, false, "image/jpeg"},
    Signature{0, "\x89PNG\r\n\x1A\n"sv, false, "image/png"},
    Signature{0, "GIF87a"sv, false, "image/gif"},
    Signature{0, "GIF89a"sv, false, "image/gif"},
    Signature{0, "RIFF????WEBP"sv, true, "image/webp"},
    Signature{0, "II*\0\x10\0\0\0CR"sv, false, "image/x-canon-cr2"},
    Signature{0, "II*\0"sv, false, "image/tiff"},
    Signature{0, "MM\0*"sv, false, "image/tiff"},
    Signature{0, "\0\0\0\x0CjP  \r\n\x87\n"sv, false, "image/jp2"},
    Signature{0, "\xFF\x4F\xFF\x51"sv, false, "image/x-jp2-codestream"},
    Signature{4, "ftypheic"sv, false, "image/heic"},
    Signature{4, "ftypheix"sv, false, "image/heic"},
    Signature{4, "ftypmif1"sv, false, "image/heif"},
    Signature{4, "ftypavif"sv, false, "image/avif"},
    Signature{0, "BM"sv, false, "image/bmp"},
    Signature{0, "\0\0\1\0"sv, false, "image/vnd.microsoft.icon"},
    Signature{0, "8BPS"sv, false, "image/vnd.adobe.photoshop"},
    Signature{0, "%PDF-"sv, false, "application/pdf"},
};

constexpr std::size_t kHeadLength = 64;

bool matches(const Signature& s, ByteView head) {
  if (head.size() < s.offset + s.bytes.size()) return false;
  for (std::size_t i = 0; i < s.bytes.size(); ++i) {
    if (s.wildcards && s.bytes[i] == '?') continue;
    if (head[s.offset + i] != static_cast<std::uint8_t>(s.bytes[i])) return false;
  }
  return true;
}

}  // namespace

std::optional<std::string_view> sniffMimeType(ByteView head) {
  for (const auto& s : kSignatures)
    if (matches(s, head)) return s.mime;
  return std::nullopt;
}

std::optional<std::string_view> sniffFileMimeType(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::array<std::uint8_t, kHeadLength> head{};
  std::size_t got = 0;
  while (got < head.size()) {
    const ssize_t n = ::read(fd, head.data() + got, head.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  return sniffMimeType(ByteView(head.data(), got));
}

ImageKind kindOfMimeType(std::optional<std::string_view> mime) {
  if (!mime) return ImageKind::other;
  if (*mime == "image/jpeg") return ImageKind::jpeg;
  if (*mime == "image/png") return ImageKind::png;
  if (*mime == "image/gif") return ImageKind::gif;
  if (*mime == "image/webp") return ImageKind::webp;
  if (*mime == "image/tiff") return ImageKind::tiff;
  return ImageKind::other;
}

}  // namespace pictavo::imagelib
