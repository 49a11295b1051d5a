#include "imagelib/jpeg_parts.h"

#include "imagelib/test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace pictavo::imagelib {
namespace {

using namespace testing;

// Noise over gradients, in grey or RGB: every coefficient band has bits to refine.
Image noisyPicture(std::uint32_t width, std::uint32_t height, std::uint8_t channels) {
  Image image{width, height, channels, {}};
  image.pixels.resize(std::size_t{width} * height * channels);
  std::uint32_t seed = 977;
  for (std::size_t i = 0; i < image.pixels.size(); ++i) {
    seed = seed * 1664525u + 1013904223u;
    const std::size_t x = (i / channels) % width, y = (i / channels) / width;
    image.pixels[i] = static_cast<std::uint8_t>((x * 3 + y * (i % channels + 1) + (seed >> 26)) & 0xFF);
  }
  return image;
}

Image flatPicture(std::uint32_t width, std::uint32_t height) {
  Image image{width, height, 3, {}};
  image.pixels.assign(std::size_t{width} * height * 3, 0);
  for (std::size_t i = 0; i < image.pixels.size(); i += 3) image.pixels[i] = 200, image.pixels[i + 1] = 120;
  return image;
}

Bytes encodedInOne(const Image& image, const il_jpeg_encode_options& options) {
  std::uint8_t* out = nullptr;
  std::size_t length = 0;
  il_jpeg_error_info error{};
  if (il_jpeg_encode(image.pixels.data(), image.width, image.height, image.channels, &options, &out, &length,
                     &error) != 0)
    return {};
  Bytes bytes(out, out + length);
  std::free(out);
  return bytes;
}

TEST(ImageLibJpegParts, ThePartsGiveTheSingleEncodesBytes) {
  struct Row {
    const char* name;
    Image picture;
    int quality;
    int chroma;  // as il_jpeg_encode_options.chroma
  };
  const Row rows[] = {
      {"screenshot of odd size, 4:2:0", screenshot(333, 517, 3), 80, 2},
      {"noisy photo, 4:2:0", noisyPicture(601, 403, 3), 80, 2},
      {"noisy photo, 4:4:4 at q95", noisyPicture(250, 130, 3), 95, 0},
      {"noisy photo, 4:2:2 at q100", noisyPicture(129, 67, 3), 100, 1},
      {"noisy photo, 4:1:1 at q10", noisyPicture(131, 35, 3), 10, 3},
      {"noisy grey", noisyPicture(203, 101, 1), 80, 4},
      {"grey screenshot", screenshot(97, 61, 1), 80, 4},
      {"flat colour", flatPicture(256, 256), 80, 2},
      {"one pixel", noisyPicture(1, 1, 3), 80, 2},
      {"one row", noisyPicture(1000, 1, 3), 80, 2},
  };
  for (const Row& row : rows)
    for (int parts : {2, 3}) {
      const std::string name = std::string(row.name) + ", " + std::to_string(parts) + " parts";
      const il_jpeg_encode_options options{row.quality, 0, 1, row.chroma};
      const Bytes single = encodedInOne(row.picture, options);
      ASSERT_FALSE(single.empty()) << name;
      const auto split = encodeJpegInParts(row.picture, options, parts);
      ASSERT_TRUE(split) << name << ": " << split.error().text;
      ASSERT_TRUE(split->has_value()) << name;
      EXPECT_TRUE(**split == single) << name << ": " << (*split)->size() << " bytes against " << single.size();
    }
}

TEST(ImageLibJpegParts, AFileSplitsIntoItsScansAndNothingElse) {
  const Bytes jpeg = encodedInOne(noisyPicture(40, 24, 3), {80, 0, 1, 2});
  const auto split = splitJpegScans(jpeg);
  ASSERT_TRUE(split);
  EXPECT_EQ(split->scans.size(), 10u);  // the standard progression of a colour picture
  Bytes joined(split->header.begin(), split->header.end());
  for (ByteView scan : split->scans) joined.insert(joined.end(), scan.begin(), scan.end());
  joined.insert(joined.end(), {0xFF, 0xD9});
  EXPECT_TRUE(joined == jpeg);

  Bytes comment = jpeg;  // a segment other than tables between the scans
  comment.insert(comment.end() - 2, {0xFF, 0xFE, 0x00, 0x03, 'x'});
  const struct {
    const char* name;
    Bytes bytes;
  } broken[] = {
      {"cut inside a scan", Bytes(jpeg.begin(), jpeg.begin() + static_cast<std::ptrdiff_t>(jpeg.size() / 2))},
      {"no end marker", Bytes(jpeg.begin(), jpeg.end() - 2)},
      {"a comment after the scans", comment},
      {"not a JPEG", Bytes{0x89, 'P', 'N', 'G', 0, 0}},
  };
  for (const auto& b : broken) EXPECT_FALSE(splitJpegScans(b.bytes)) << b.name;
}

}  // namespace
}  // namespace pictavo::imagelib
