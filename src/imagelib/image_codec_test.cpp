#include "imagelib/image_codec.h"

#include "imagelib/jpeg_path.h"
#include "imagelib/png_chunks.h"
#include "imagelib/png_filters.h"
#include "imagelib/png_optimizer.h"
#include "imagelib/split_deflate.h"
#include "imagelib/test_support.h"
#include "imagelib/webp_path.h"

#include <gtest/gtest.h>

#include <libdeflate.h>
#include <zlib.h>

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

// How a picture's zlib stream is laid into its IDAT chunks.
enum class Laid {
  apart,       // a deflate piece a chunk, each needing nothing before it (as captures are written)
  oneWindow,   // one stream flushed at each chunk's end: the chunks look apart but refer back across
  cutAnywhere  // one stream cut at arbitrary bytes
};

// An 8-bit RGB or RGBA PNG whose row y is filtered with filterOf(y), its filtered rows cut at `cuts` (byte
// offsets) and laid into chunks as `laid` says.
Bytes piecedPng(const Image& image, const std::function<int(std::uint32_t)>& filterOf, std::vector<std::size_t> cuts,
                Laid laid) {
  const std::size_t n = std::size_t{image.width} * image.channels;
  Bytes rows((n + 1) * image.height);
  for (std::uint32_t y = 0; y < image.height; ++y) {
    rows[y * (n + 1)] = static_cast<std::uint8_t>(filterOf(y));
    filterRow(filterOf(y), &image.pixels[y * n], y ? &image.pixels[(y - 1) * n] : nullptr, n, image.channels,
              &rows[y * (n + 1) + 1]);
  }
  cuts.insert(cuts.begin(), 0);
  cuts.push_back(rows.size());
  std::vector<Bytes> chunks;
  if (laid == Laid::apart) {
    for (std::size_t i = 0; i + 1 < cuts.size(); ++i) {
      const bool last = i + 2 == cuts.size();
      Bytes chunk = i == 0 ? Bytes{0x78, 0x9C} : Bytes{};
      const Bytes piece = deflatePiece(ByteView(rows).subspan(cuts[i], cuts[i + 1] - cuts[i]), 6, last).value();
      chunk.insert(chunk.end(), piece.begin(), piece.end());
      if (last)
        for (int shift = 24; shift >= 0; shift -= 8)
          chunk.push_back(static_cast<std::uint8_t>(libdeflate_adler32(1, rows.data(), rows.size()) >> shift));
      chunks.push_back(std::move(chunk));
    }
  } else {
    z_stream z{};
    EXPECT_EQ(deflateInit(&z, 6), Z_OK);
    Bytes stream(deflateBound(&z, rows.size()) + 64 * cuts.size());
    z.next_out = stream.data();
    z.avail_out = static_cast<uInt>(stream.size());
    std::vector<std::size_t> ends{0};
    for (std::size_t i = 0; i + 1 < cuts.size(); ++i) {
      z.next_in = &rows[cuts[i]];
      z.avail_in = static_cast<uInt>(cuts[i + 1] - cuts[i]);
      deflate(&z, i + 2 == cuts.size() ? Z_FINISH : Z_SYNC_FLUSH);
      ends.push_back(z.total_out);
    }
    deflateEnd(&z);
    if (laid == Laid::cutAnywhere) ends = {0, z.total_out / 3, z.total_out / 3 + 1, z.total_out};
    for (std::size_t i = 0; i + 1 < ends.size(); ++i) chunks.emplace_back(&stream[ends[i]], &stream[ends[i + 1]]);
  }
  Bytes header(13, 0);
  for (int i = 0; i < 4; ++i) {
    header[i] = static_cast<std::uint8_t>(image.width >> (24 - 8 * i));
    header[4 + i] = static_cast<std::uint8_t>(image.height >> (24 - 8 * i));
  }
  header[8] = 8;
  header[9] = image.channels == 4 ? 6 : 2;
  std::vector<PngChunk> all{makePngChunk("IHDR", header)};
  for (Bytes& chunk : chunks) all.push_back(makePngChunk("IDAT", std::move(chunk)));
  all.push_back(makePngChunk("IEND", {}));
  return serializePngChunks(all);
}

// Captures come as many chunks, each inflated and unfiltered beside the others where it needs nothing before it;
// whatever the chunks, their cuts or the rows' filters, the pixels must be spng's.
TEST(ImageLibPngDecode, ImageDataInManyChunksDecodesAsSpngDecodesIt) {
  const Image rgb = screenshot(203, 150, 3), rgba = screenshot(203, 150, 4);
  const std::size_t rgbRow = 203 * 3 + 1;
  // Every filter in turn; or long runs of average rows (each needs the row above) between a few sub rows.
  const auto mixed = [](std::uint32_t y) { return int((y * 7 + y / 5) % 5); };
  const auto runs = [](std::uint32_t y) { return y % 37 == 5 ? 1 : 3; };
  const std::vector<std::size_t> midRow{rgbRow * 40 + 17, rgbRow * 41, rgbRow * 97 + 300};
  struct Row {
    const char* name;
    Bytes png;
  };
  const Row rows[] = {
      {"apart, cut inside rows", piecedPng(rgb, mixed, midRow, Laid::apart)},
      {"apart, rgba", piecedPng(rgba, mixed, {203 * 4 * 70 + 5}, Laid::apart)},
      {"apart, runs of average rows", piecedPng(rgb, runs, midRow, Laid::apart)},
      {"apart, an empty piece among them", piecedPng(rgb, mixed, {rgbRow * 30, rgbRow * 30, rgbRow * 90}, Laid::apart)},
      {"one window flushed at each chunk", piecedPng(rgb, mixed, midRow, Laid::oneWindow)},
      {"one window, runs of average rows", piecedPng(rgb, runs, midRow, Laid::oneWindow)},
      {"one stream cut anywhere", piecedPng(rgba, mixed, {}, Laid::cutAnywhere)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const auto decoded = decodePngRgba(row.png);
    ASSERT_TRUE(decoded) << decoded.error();
    EXPECT_EQ(decoded->pixels, spngRgba(row.png));
  }
}

// A row with no such filter, far from the first, in a picture whose rows are unfiltered in runs side by side.
TEST(ImageLibPngDecode, AnUnknownRowFilterDeepInThePictureIsRefused) {
  const auto filters = [](std::uint32_t y) { return y == 131 ? 7 : y % 11 == 0 ? 1 : 4; };
  const Bytes png = piecedPng(screenshot(96, 160, 3), filters, {96 * 3 * 80}, Laid::apart);
  EXPECT_FALSE(decodePngRgba(png));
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
