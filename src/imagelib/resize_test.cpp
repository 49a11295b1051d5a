#include "imagelib/resize.h"

#include "imagelib/jpeg_path.h"
#include "imagelib/metadata.h"
#include "imagelib/test_support.h"

#include <gtest/gtest.h>

namespace pictavo::imagelib {
namespace {

using namespace testing;

TEST(ImageLibResize, TargetSizeTable) {
  struct Case {
    std::uint32_t tw, th, w, h;
    Dimensions expected;
  };
  const Case cases[] = {
      {1000, 0, 4000, 3000, {1000, 750}},
      {0, 1000, 4000, 3000, {1333, 1000}},
      {500, 500, 4000, 3000, {500, 500}},
      {1, 0, 3, 2, {1, 1}},
      {0, 1, 3, 2, {2, 1}},          // 1.5 rounds away from zero
      {0, 5, 1, 1000, {0, 5}},       // 0.005 rounds to 0
      {4294967295u, 0, 1, 1, {4294967295u, 4294967295u}},  // saturates
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.tw) + "x" + std::to_string(c.th) + " of " + std::to_string(c.w) + "x" + std::to_string(c.h));
    EXPECT_EQ(target_dimensions(c.tw, c.th, c.w, c.h), c.expected);
  }
}

TEST(ImageLibResize, LanczosKeepsFlatColourAndFollowsEdges) {
  Image flat{40, 30, 3, std::vector<std::uint8_t>(40 * 30 * 3, 200)};
  const Image down = scaleLanczos3(flat, 13, 7);
  EXPECT_EQ(down.pixels, std::vector<std::uint8_t>(13 * 7 * 3, 200));
  // Left half black, right half white: scaled down 4×, the far columns keep their colour.
  Image edge{64, 4, 1, {}};
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 64; ++x) edge.pixels.push_back(x < 32 ? 0 : 255);
  const Image small = scaleLanczos3(edge, 16, 1);
  EXPECT_EQ(small.pixels.front(), 0);
  EXPECT_EQ(small.pixels.back(), 255);
}

TEST(ImageLibResize, QuarterTurnedJpegSwapsTargetsOnlyWhenAsked) {
  const Bytes jpeg =
      attach_jpeg_metadata(jpegOf(screenshot(400, 300, 3)), std::nullopt, orientationBlock(6)).value();
  struct Case {
    const char* name;
    Bytes input;
    ImageKind format;
    bool aware;
    std::uint32_t w, h;
  };
  const Bytes turned3 = attach_jpeg_metadata(jpegOf(screenshot(400, 300, 3)), std::nullopt, orientationBlock(3)).value();
  Bytes pngWith6 = write_container_metadata(pngOf(screenshot(400, 300)), std::nullopt, orientationBlock(6)).value();
  const Case cases[] = {
      {"orientation 6, aware", jpeg, ImageKind::jpeg, true, 100, 75},
      {"orientation 6, not aware", jpeg, ImageKind::jpeg, false, 133, 100},
      {"orientation 3 is not swapped", turned3, ImageKind::jpeg, true, 133, 100},
      {"png is never swapped", pngWith6, ImageKind::png, true, 133, 100},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes out = resize_image(c.input, 0, 100, c.format, c.aware).value();
    EXPECT_EQ(sniffKind(out), c.format);
    const Image decoded = decodeImage(out).value();
    EXPECT_EQ(decoded.width, c.w);
    EXPECT_EQ(decoded.height, c.h);
    EXPECT_EQ(read_orientation(out), 1) << "the step carries no metadata";
  }
}

TEST(ImageLibResize, UndecodableInputFails) {
  const Bytes junk{'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'};
  EXPECT_EQ(resize_image(junk, 10, 0, ImageKind::png, false).error().code, 10301u);
  const Bytes truncated = [] { Bytes b = pngOf(screenshot(30, 30)); b.resize(b.size() / 2); return b; }();
  EXPECT_EQ(resize_image(truncated, 10, 0, ImageKind::png, false).error().code, 10301u);
}

}  // namespace
}  // namespace pictavo::imagelib
