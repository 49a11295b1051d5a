#include "imagelib/sniffer.h"

#include <gtest/gtest.h>

namespace pictavo::imagelib {
namespace {

Bytes bytesOf(std::string_view s) { return Bytes(s.begin(), s.end()); }

TEST(ImageLibSniffer, KindsByLeadingBytes) {
  using namespace std::string_view_literals;
  struct Case {
    std::string_view head;
    ImageKind kind;
  };
  const Case cases[] = {
      {"\xFF\xD8\xFF\xE0"sv, ImageKind::jpeg},
      {"\x89PNG\r\n\x1A\n\0\0\0\x0DIHDR"sv, ImageKind::png},
      {"GIF89a\x01\0"sv, ImageKind::gif},
      {"GIF87a"sv, ImageKind::gif},
      {"RIFF\x10\0\0\0WEBPVP8 "sv, ImageKind::webp},
      {"RIFF\x10\0\0\0WAVEfmt "sv, ImageKind::other},
      {"II*\0\x08\0\0\0"sv, ImageKind::tiff},
      {"MM\0*\0\0\0\x08"sv, ImageKind::tiff},
      {"II*\0\x10\0\0\0CR\x02\0"sv, ImageKind::other},           // raw camera file, TIFF-based
      {"\0\0\0\x0CjP  \r\n\x87\n"sv, ImageKind::other},           // JPEG 2000
      {"\0\0\0\x18" "ftypheic"sv, ImageKind::other},
      {"\xFF\xD8"sv, ImageKind::other},
      {""sv, ImageKind::other},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.head));
    EXPECT_EQ(sniffKind(bytesOf(c.head)), c.kind);
  }
}

TEST(ImageLibSniffer, MissingFileHasNoType) { EXPECT_FALSE(sniffFileMimeType("/nonexistent/file.png")); }

}  // namespace
}  // namespace pictavo::imagelib
