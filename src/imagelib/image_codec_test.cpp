#include "imagelib/image_codec.h"

#include "imagelib/jpeg_path.h"
#include "imagelib/png_chunks.h"
#include "imagelib/png_optimizer.h"
#include "imagelib/test_support.h"
#include "imagelib/webp_path.h"

#include <gtest/gtest.h>

#include <libdeflate.h>

#include <algorithm>
#include <functional>
#include <memory>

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

// spng's own decode to RGBA, transparency applied: the reference for the library's truecolour path.
Bytes spngRgba(ByteView png) {
  std::unique_ptr<spng_ctx, decltype(&spng_ctx_free)> ctx(spng_ctx_new(0), spng_ctx_free);
  spng_set_png_buffer(ctx.get(), png.data(), png.size());
  std::size_t size = 0;
  EXPECT_EQ(spng_decoded_image_size(ctx.get(), SPNG_FMT_RGBA8, &size), 0);
  Bytes rgba(size);
  EXPECT_EQ(spng_decode_image(ctx.get(), rgba.data(), rgba.size(), SPNG_FMT_RGBA8, SPNG_DECODE_TRNS), 0);
  return rgba;
}

Bytes withChunkAfterHeader(ByteView png, PngChunk chunk) {
  auto chunks = parsePngChunks(png).value();
  chunks.insert(chunks.begin() + 1, std::move(chunk));
  return serializePngChunks(chunks);
}

// 8-bit RGB and RGBA are decoded by the library itself, every other layout by spng; both must give spng's pixels,
// whatever the row filters, an odd width, a colour key or interlacing.
TEST(ImageLibPngDecode, TruecolourPicturesDecodeAsSpngDecodesThem) {
  const Image rgb = screenshot(13, 9, 3), rgba = screenshot(13, 9, 4);
  struct Row {
    std::string name;
    Bytes png;
    std::uint8_t channels;  // of decodeImage, which keeps the picture's own channels
  };
  std::vector<Row> rows;
  const std::pair<const char*, int> filters[] = {{"none", SPNG_FILTER_CHOICE_NONE}, {"sub", SPNG_FILTER_CHOICE_SUB},
                                                 {"up", SPNG_FILTER_CHOICE_UP},     {"average", SPNG_FILTER_CHOICE_AVG},
                                                 {"paeth", SPNG_FILTER_CHOICE_PAETH}, {"mixed", SPNG_FILTER_CHOICE_ALL}};
  for (const auto& [name, choice] : filters) {
    rows.push_back({std::string("rgb, ") + name, rawPng(13, 9, 8, 2, rgb.pixels, false, {}, choice), 3});
    rows.push_back({std::string("rgba, ") + name, rawPng(13, 9, 8, 6, rgba.pixels, false, {}, choice), 4});
  }
  // The key is the first pixel's colour, so some pixels turn see-through.
  const Bytes key{0, rgb.pixels[0], 0, rgb.pixels[1], 0, rgb.pixels[2]};
  rows.push_back({"rgb with a colour key", withChunkAfterHeader(rawPng(13, 9, 8, 2, rgb.pixels), makePngChunk("tRNS", key)), 4});
  rows.push_back({"rgb, interlaced", rawPng(13, 9, 8, 2, rgb.pixels, true), 3});
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    ASSERT_FALSE(row.png.empty());
    const auto decoded = decodePngRgba(row.png);
    ASSERT_TRUE(decoded) << decoded.error();
    EXPECT_EQ(decoded->pixels, spngRgba(row.png));
    EXPECT_EQ(decodeImage(row.png).value().channels, row.channels);
  }
  const auto keyed = decodePngRgba(rows[rows.size() - 2].png).value();
  EXPECT_EQ(keyed.pixels[3], 0) << "the keyed colour is see-through";
}

// Chunks that are whole, with right CRCs, around image data that does not inflate: refused, not half decoded.
TEST(ImageLibPngDecode, DamagedImageDataIsRefusedThoughEveryChunkIsWhole) {
  auto chunks = parsePngChunks(pngOf(screenshot(40, 30, 3))).value();
  auto idat = std::ranges::find_if(chunks, [](const PngChunk& c) { return c.is("IDAT"); });
  ASSERT_NE(idat, chunks.end());
  for (std::size_t i = 2; i + 4 < idat->data.size(); i += 3) idat->data[i] ^= 0xA5;
  const Bytes damaged = serializePngChunks(chunks);
  EXPECT_FALSE(decodePngRgba(damaged));
  EXPECT_FALSE(decodeImage(damaged));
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
