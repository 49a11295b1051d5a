#include "imagelib/converter.h"

#include "imagelib/metadata.h"
#include "imagelib/test_support.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <filesystem>

#include <unistd.h>

namespace pictavo::imagelib {
namespace {

using namespace testing;

std::uint64_t fnv1a(ByteView bytes) {
  std::uint64_t h = 0xcbf29ce484222325ull;
  for (std::uint8_t b : bytes) h = (h ^ b) * 0x100000001b3ull;
  return h;
}

// Fully transparent pixels keep a colour of their own, which no output may show.
Image withHoles(Image image) {
  for (std::uint32_t y = 0; y < image.height; ++y)
    for (std::uint32_t x = 0; x < image.width; ++x) {
      std::uint8_t* p = &image.pixels[(std::size_t{y} * image.width + x) * image.channels];
      if ((x / 7 + y / 5) % 3 == 0) {
        p[image.channels - 1] = 0;
        p[0] = static_cast<std::uint8_t>(x * 13 + y * 7);
      }
    }
  return image;
}

// A noisy, photo-like strip, where a lossy encoder has real choices to make.
Image photo(std::uint32_t width, std::uint32_t height) {
  Image image{width, height, 3, {}};
  image.pixels.resize(std::size_t{width} * height * 3);
  std::uint32_t seed = 12345;
  for (std::uint32_t y = 0; y < height; ++y)
    for (std::uint32_t x = 0; x < width; ++x) {
      seed = seed * 1664525u + 1013904223u;
      const int noise = static_cast<int>(seed >> 27) - 16;
      std::uint8_t* p = &image.pixels[(std::size_t{y} * width + x) * 3];
      p[0] = static_cast<std::uint8_t>(std::clamp(80 + int(x) + noise, 0, 255));
      p[1] = static_cast<std::uint8_t>(std::clamp(140 + int(y) - noise, 0, 255));
      p[2] = static_cast<std::uint8_t>(std::clamp(200 - int(x + y) / 2 + noise, 0, 255));
    }
  return image;
}

Parameters webp(bool lossless, std::uint32_t quality = 80) {
  Parameters p;
  p.webpLossless = lossless;
  p.webpQuality = quality;
  return p;
}

// The WebP bytes every kind of input converts to, recorded from the conversion that first wrote a lossless WebP
// and had it recompressed. Any path to the same result must give these bytes exactly (for this libwebp).
TEST(ImageLibConverter, WebPConversionsGiveTheRecordedBytes) {
  const Bytes profile(200, 9);
  const Bytes turnedJpeg =
      write_container_metadata(jpegOf(screenshot(90, 50, 3)), profile, orientationBlock(6)).value();
  Parameters keep = webp(false);
  keep.keepMetadata = 1;
  Parameters keepOther = webp(true);
  keepOther.keepMetadata = 2;
  Parameters orientationOnly = webp(true);
  orientationOnly.keepOrientation = 1;
  Parameters scaled = webp(true);
  scaled.targetWidth = 64;
  Parameters scaledLossy = webp(false, 60);
  scaledLossy.targetHeight = 30;

  struct Row {
    const char* name;
    Bytes input;
    Parameters parameters;
    std::uint64_t expected;
  };
  const Row rows[] = {
      {"rgb q80", pngOf(screenshot(160, 100, 3)), webp(false), 0x76c9f2c3510ea5e5ull},
      {"rgb lossless", pngOf(screenshot(160, 100, 3)), webp(true), 0xa50ff89654e563c4ull},
      {"rgba q80", pngOf(screenshot(160, 100, 4)), webp(false), 0x51d6d066d62393bbull},
      {"rgba lossless", pngOf(screenshot(160, 100, 4)), webp(true), 0xafc1877df44a9ee5ull},
      {"holes q80", pngOf(withHoles(screenshot(120, 90, 4))), webp(false), 0xb7e56a1b376173cbull},
      {"holes lossless", pngOf(withHoles(screenshot(120, 90, 4))), webp(true), 0xa28575dde3a0460eull},
      {"grey q80", pngOf(screenshot(100, 60, 1)), webp(false), 0x18a759d3a378166dull},
      {"grey alpha lossless", pngOf(withHoles(screenshot(100, 60, 2))), webp(true), 0x6939df4123e7f359ull},
      {"grey alpha q80", pngOf(withHoles(screenshot(100, 60, 2))), webp(false), 0xfc6f6b7b4fee44e6ull},
      {"photo q80", pngOf(photo(150, 70)), webp(false), 0x803dc551f80034faull},
      {"photo q5", pngOf(photo(150, 70)), webp(false, 5), 0xc35d5fa1f35d47aaull},
      {"photo lossless", pngOf(photo(150, 70)), webp(true), 0x2c5080a337506436ull},
      {"jpeg turned, kept", turnedJpeg, keep, 0xd576a5fdb19a2fcbull},
      {"jpeg turned, other keep value", turnedJpeg, keepOther, 0x44e9dbe9fd7c35baull},
      {"jpeg turned, orientation only", turnedJpeg, orientationOnly, 0x4ee8a293ea05d6a7ull},
      {"scaled lossless", pngOf(screenshot(160, 100, 4)), scaled, 0x78da799df430af15ull},
      {"scaled lossy", pngOf(withHoles(screenshot(160, 100, 4))), scaledLossy, 0xe955ce392194322cull},
  };
  for (const Row& row : rows) {
    const auto out = convert_image(row.input, 3, row.parameters);
    ASSERT_TRUE(out) << row.name << ": " << out.error().rendered();
    char hash[17];
    std::snprintf(hash, sizeof hash, "%016" PRIx64, fnv1a(*out));
    EXPECT_EQ(fnv1a(*out), row.expected) << row.name << ": 0x" << hash << ", " << out->size() << " bytes";
  }
}

Bytes ppmOf(const Image& rgb) {
  const std::string header = "P6\n" + std::to_string(rgb.width) + " " + std::to_string(rgb.height) + "\n255\n";
  Bytes out(header.begin(), header.end());
  out.insert(out.end(), rgb.pixels.begin(), rgb.pixels.end());
  return out;
}

// One lossy generation: a picture converted to JPEG shows exactly the pixels cjpeg gives it at the same settings
// (the same codec), where an intermediate JPEG re-encoded would show that one's losses as well.
TEST(ImageLibConverter, JpegConversionShowsWhatOneEncodeAtItsQualityShows) {
  struct Row {
    const char* name;
    Image picture;
    std::uint32_t quality;
    ChromaSubsampling chroma;
    std::string peerOptions;
  };
  const Row rows[] = {
      {"screenshot q80", screenshot(160, 100, 3), 80, ChromaSubsampling::encoderDefault, "-quality 80"},
      {"photo q80", photo(150, 70), 80, ChromaSubsampling::encoderDefault, "-quality 80"},
      {"photo q95 4:4:4", photo(150, 70), 95, ChromaSubsampling::s444, "-quality 95 -sample 1x1"},
      // Large enough to be written in parts on a machine of several cores.
      {"screenshot 1280 x 800 q80", screenshot(1280, 800, 3), 80, ChromaSubsampling::encoderDefault, "-quality 80"},
  };
  for (const Row& row : rows) {
    Parameters p;
    p.jpegQuality = row.quality;
    p.chroma = row.chroma;
    p.jpegProgressive = 1;
    const auto out = convert_image(pngOf(row.picture), 0, p);
    ASSERT_TRUE(out) << row.name << ": " << out.error().rendered();
    const auto peerFile = tempFile("converter-peer-" + std::to_string(::getpid()) + ".jpg");
    const auto run = runTool("cjpeg " + row.peerOptions + " -optimize -progressive -outfile '" + peerFile.string() + "'",
                             ppmOf(row.picture), "converter-peer-" + std::to_string(::getpid()) + ".ppm");
    ASSERT_EQ(run.status, 0) << run.output;
    const Bytes peer = readFile(peerFile);
    std::filesystem::remove(peerFile);
    EXPECT_TRUE(samePixels(peerDecode(*out), peerDecode(peer))) << row.name;
    EXPECT_LE(out->size(), peer.size() + 64) << row.name;
  }
}

}  // namespace
}  // namespace pictavo::imagelib
