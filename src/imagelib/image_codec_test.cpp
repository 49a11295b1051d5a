#include "imagelib/image_codec.h"

#include "imagelib/jpeg_path.h"
#include "imagelib/png_optimizer.h"
#include "imagelib/test_support.h"
#include "imagelib/webp_path.h"

#include <gtest/gtest.h>

#include <libdeflate.h>

#include <functional>

namespace pictavo::imagelib {
namespace {

using namespace testing;

void putBE(Bytes& bytes, std::size_t at, std::uint64_t value, int width) {
  for (int i = 0; i < width; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * (width - 1 - i)));
}

// A real picture whose header then declares another size; the pixel data stays small.
Bytes jpegDeclaring(std::uint16_t width, std::uint16_t height) {
  Bytes jpeg = jpegOf(screenshot(64, 48, 3));
  for (std::size_t i = 2; i + 9 < jpeg.size(); ++i)
    if (jpeg[i] == 0xFF && (jpeg[i + 1] == 0xC0 || jpeg[i + 1] == 0xC2)) {
      putBE(jpeg, i + 5, height, 2);
      putBE(jpeg, i + 7, width, 2);
      break;
    }
  return jpeg;
}

Bytes pngDeclaring(std::uint32_t width, std::uint32_t height) {
  Bytes png = pngOf(screenshot(16, 16, 4));
  putBE(png, 16, width, 4);
  putBE(png, 20, height, 4);
  putBE(png, 29, libdeflate_crc32(0, &png[12], 17), 4);  // the IHDR's CRC over its type and data
  return png;
}

Bytes webpDeclaring(std::uint32_t width, std::uint32_t height) {
  Bytes webp = encode_in_format(screenshot(16, 16, 4), ImageKind::webp).value();
  EXPECT_EQ(std::string(webp.begin() + 12, webp.begin() + 16), "VP8L");
  // VP8L: 14 bits of width - 1, 14 of height - 1, then the alpha and version bits, little-endian.
  const std::uint32_t bits = (webp[21] | webp[22] << 8 | webp[23] << 16 | std::uint32_t(webp[24]) << 24) & 0xF000'0000u;
  const std::uint32_t packed = bits | (width - 1) | (height - 1) << 14;
  for (int i = 0; i < 4; ++i) webp[21 + i] = static_cast<std::uint8_t>(packed >> (8 * i));
  return webp;
}

struct HostileRow {
  const char* name;
  std::function<std::string()> failure;  // empty when the call succeeded
};

template <typename Result>
std::string messageOf(const Result& result) {
  if (result) return {};
  if constexpr (std::is_same_v<typename Result::error_type, std::string>) return result.error();
  else return result.error().message;
}

// Each declares far more pixels than the limit: refused from the header, before the decoder allocates.
TEST(ImageLibDecodeLimit, DeclaredSizesPastTheLimitAreRefusedBeforeDecoding) {
  Parameters lossy;
  lossy.jpegQuality = 80;
  Parameters lossless = lossy;
  lossless.jpegLossless = 1;
  const HostileRow rows[] = {
      {"JPEG 65000 x 65000, re-encoded",
       [&] { return messageOf(compress_jpeg(jpegDeclaring(65000, 65000), lossy, std::nullopt)); }},
      {"JPEG 65000 x 65000, coefficients copied",
       [&] { return messageOf(compress_jpeg(jpegDeclaring(65000, 65000), lossless, std::nullopt)); }},
      {"JPEG 65000 x 65000, decoded", [&] { return messageOf(decodeImage(jpegDeclaring(65000, 65000))); }},
      {"PNG 100000 x 100000, optimised",
       [&] { return messageOf(optimizePng(pngDeclaring(100'000, 100'000), PngOptimizerOptions{})); }},
      {"PNG 100000 x 100000, decoded", [&] { return messageOf(decodeImage(pngDeclaring(100'000, 100'000))); }},
      {"WebP 16384 x 16384, recompressed",
       [&] { return messageOf(compress_webp(webpDeclaring(16384, 16384), lossy, std::nullopt)); }},
  };
  for (const HostileRow& row : rows) EXPECT_NE(row.failure().find("too large"), std::string::npos) << row.name;
}

TEST(ImageLibDecodeLimit, PicturesWithinTheLimitStillDecode) {
  EXPECT_TRUE(decodeImage(jpegDeclaring(64, 48)));
  EXPECT_TRUE(decodeImage(pngDeclaring(16, 16)));
  EXPECT_TRUE(decodeImage(webpDeclaring(16, 16)));
}

}  // namespace
}  // namespace pictavo::imagelib
