#include "capture/engine/recording/yuv420_conversion.h"

extern "C" {
#include <libswscale/swscale.h>
}

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <vector>

namespace pictavo {
namespace {

struct Picture {
  int width, height;
  std::vector<std::uint8_t> y, u, v;
  Yuv420Planes planes() const {
    return {y.data(), u.data(), v.data(), width, width / 2, width / 2, width, height};
  }
};

// Noise in every plane: each pixel's chroma differs from its neighbours', so any misplaced row or column shows.
Picture noise(int width, int height) {
  Picture p{width, height, std::vector<std::uint8_t>(std::size_t(width * height)),
            std::vector<std::uint8_t>(std::size_t(width * height / 4)),
            std::vector<std::uint8_t>(std::size_t(width * height / 4))};
  std::mt19937 random(7);
  for (auto* plane : {&p.y, &p.u, &p.v})
    for (auto& sample : *plane) sample = std::uint8_t(16 + random() % 225);
  return p;
}

std::vector<std::uint8_t> bySwscale(const Picture& p, YuvMatrix matrix, bool fullRange) {
  std::vector<std::uint8_t> out(std::size_t(p.width * p.height * 4));
  SwsContext* scaler = sws_getContext(p.width, p.height, AV_PIX_FMT_YUV420P, p.width, p.height, AV_PIX_FMT_BGRA,
                                      SWS_BILINEAR | SWS_ACCURATE_RND, nullptr, nullptr, nullptr);
  sws_setColorspaceDetails(scaler, sws_getCoefficients(matrix == YuvMatrix::bt2020 ? SWS_CS_BT2020 : SWS_CS_ITU709),
                           fullRange, sws_getCoefficients(SWS_CS_DEFAULT), 1, 0, 1 << 16, 1 << 16);
  const std::uint8_t* from[4] = {p.y.data(), p.u.data(), p.v.data(), nullptr};
  const int fromStrides[4] = {p.width, p.width / 2, p.width / 2, 0};
  std::uint8_t* to[4] = {out.data(), nullptr, nullptr, nullptr};
  const int toStrides[4] = {p.width * 4, 0, 0, 0};
  sws_scale(scaler, from, fromStrides, 0, p.height, to, toStrides);
  sws_freeContext(scaler);
  return out;
}

// The decoder's pictures keep what swscale's accurate conversion gives, to its rounding, in every row and column
// (the edges too) for both matrices and both ranges.
TEST(Yuv420Conversion, GivesSwscalesAccurateConversionToItsRounding) {
  struct Row {
    int width, height;
    YuvMatrix matrix;
    bool fullRange;
  };
  for (const Row& row : {Row{64, 48, YuvMatrix::bt709, false}, Row{64, 48, YuvMatrix::bt709, true},
                         Row{34, 10, YuvMatrix::bt2020, false}, Row{320, 180, YuvMatrix::bt2020, true},
                         Row{2, 2, YuvMatrix::bt709, false}}) {
    SCOPED_TRACE(::testing::Message() << row.width << "x" << row.height << " full " << row.fullRange);
    const Picture picture = noise(row.width, row.height);
    std::vector<std::uint8_t> ours(std::size_t(row.width * row.height * 4));
    ASSERT_TRUE(yuv420ToBgra(picture.planes(), row.matrix, row.fullRange, ours.data(), row.width * 4));
    const std::vector<std::uint8_t> reference = bySwscale(picture, row.matrix, row.fullRange);
    int worst = 0;
    double squares = 0;
    for (std::size_t i = 0; i < ours.size(); ++i) {
      const int d = int(ours[i]) - int(reference[i]);
      worst = std::max(worst, std::abs(d));
      squares += d * d;
    }
    EXPECT_LE(worst, 3);
    EXPECT_GE(10 * std::log10(255.0 * 255.0 * double(ours.size()) / std::max(squares, 1e-9)), 45);
  }
}

TEST(Yuv420Conversion, RefusesOddSizes) {
  const Picture picture = noise(4, 4);
  Yuv420Planes planes = picture.planes();
  std::vector<std::uint8_t> out(64, 7);
  planes.width = 3;
  EXPECT_FALSE(yuv420ToBgra(planes, YuvMatrix::bt709, false, out.data(), 16));
  EXPECT_EQ(out.front(), 7);
}

// A region of a picture converted alone: its pixels (its columns widened to whole pairs) are the whole conversion's,
// its rows' chroma taken from the picture's own rows around them, and every other byte is left as it was.
TEST(Yuv420Conversion, ARegionGivesTheWholeConversionsPixelsAndLeavesTheRest) {
  constexpr int width = 72, height = 40;
  const Picture picture = noise(width, height);
  std::vector<std::uint8_t> whole(std::size_t(width * height * 4));
  ASSERT_TRUE(yuv420ToBgra(picture.planes(), YuvMatrix::bt709, false, whole.data(), width * 4));
  struct Row {
    int firstRow, endRow, firstColumn, endColumn;
    int left, right;  // the columns written
  };
  const Row rows[] = {
      {0, height, 0, width, 0, width},  {7, 31, 5, 37, 4, 38},  {0, 1, 70, 72, 70, 72},
      {39, 40, 0, 3, 0, 4},             {-5, 90, -3, 99, 0, width}, {10, 10, 0, width, 0, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::Message() << row.firstRow << "-" << row.endRow << " x " << row.firstColumn << "-"
                                      << row.endColumn);
    std::vector<std::uint8_t> out(whole.size(), 0xa5);
    ASSERT_TRUE(yuv420ToBgra(picture.planes(), YuvMatrix::bt709, false, out.data(), width * 4, row.firstRow,
                             row.endRow, row.firstColumn, row.endColumn));
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        const bool inside = y >= row.firstRow && y < row.endRow && x >= row.left && x < row.right;
        for (int k = 0; k < 4; ++k) {
          const std::size_t at = std::size_t((y * width + x) * 4 + k);
          ASSERT_EQ(out[at], inside ? whole[at] : 0xa5) << "pixel " << x << ", " << y;
        }
      }
  }
}

std::vector<std::uint8_t> noisePixels(int width, int height) {
  std::vector<std::uint8_t> pixels(std::size_t(width * height * 4));
  std::mt19937 random(11);
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = i % 4 == 3 ? 0xff : std::uint8_t(random());
  return pixels;
}

// Each pixel depends only on its own column pair, so a wide picture (converted many pixels a step where the
// processor can) gives, byte for byte, what its narrow strips (one pixel at a time) give converted alone.
TEST(Yuv420Conversion, WidePicturesGiveTheBytesOfTheirNarrowStrips) {
  constexpr int width = 200, height = 6, strip = 8;
  const Picture picture = noise(width, height);
  for (const auto& [matrix, fullRange] : {std::pair{YuvMatrix::bt709, false}, std::pair{YuvMatrix::bt2020, true}}) {
    std::vector<std::uint8_t> whole(std::size_t(width * height * 4)), strips(whole.size());
    ASSERT_TRUE(yuv420ToBgra(picture.planes(), matrix, fullRange, whole.data(), width * 4));
    for (int x = 0; x < width; x += strip) {
      Yuv420Planes planes = picture.planes();
      planes.y += x, planes.u += x / 2, planes.v += x / 2, planes.width = strip;
      ASSERT_TRUE(yuv420ToBgra(planes, matrix, fullRange, strips.data() + x * 4, width * 4));
    }
    EXPECT_EQ(whole, strips);
  }
  const std::vector<std::uint8_t> pixels = noisePixels(width, height);
  const auto planeBytes = std::size_t(width * height * 3 / 2);
  std::vector<std::uint8_t> whole(planeBytes), strips(planeBytes);
  auto target = [&](std::vector<std::uint8_t>& planes, int x) {
    return Yuv420Target{planes.data() + x, planes.data() + width * height + x / 2,
                        planes.data() + width * height * 5 / 4 + x / 2, width, width / 2, width / 2};
  };
  ASSERT_TRUE(argbToYuv420(pixels.data(), width * 4, width, height, target(whole, 0)));
  for (int x = 0; x < width; x += strip)
    ASSERT_TRUE(argbToYuv420(pixels.data() + x * 4, width * 4, strip, height, target(strips, x)));
  EXPECT_EQ(whole, strips);
}

// The planes as the encoder's swscale conversion makes them: area, whole-width chroma, accurate rounding and a
// [1 2 1] / 4 filter down the chroma, BT.709 limited range.
std::vector<std::uint8_t> encodedBySwscale(const std::vector<std::uint8_t>& pixels, int width, int height) {
  std::vector<std::uint8_t> planes(std::size_t(width * height * 3 / 2));
  SwsVector* taps = sws_allocVec(3);
  taps->coeff[0] = 0.25, taps->coeff[1] = 0.5, taps->coeff[2] = 0.25;
  SwsFilter filter{nullptr, nullptr, nullptr, taps};
  SwsContext* scaler = sws_getContext(width, height, AV_PIX_FMT_BGRA, width, height, AV_PIX_FMT_YUV420P,
                                      SWS_AREA | SWS_FULL_CHR_H_INP | SWS_ACCURATE_RND, &filter, nullptr, nullptr);
  sws_setColorspaceDetails(scaler, sws_getCoefficients(SWS_CS_DEFAULT), 1, sws_getCoefficients(SWS_CS_ITU709), 0, 0,
                           1 << 16, 1 << 16);
  const std::uint8_t* from[4] = {pixels.data(), nullptr, nullptr, nullptr};
  const int fromStrides[4] = {width * 4, 0, 0, 0};
  std::uint8_t* to[4] = {planes.data(), planes.data() + width * height, planes.data() + width * height * 5 / 4,
                         nullptr};
  const int toStrides[4] = {width, width / 2, width / 2, 0};
  sws_scale(scaler, from, fromStrides, 0, height, to, toStrides);
  sws_freeContext(scaler);
  sws_freeVec(taps);
  return planes;
}

// The encoder's planes are swscale's to its rounding, in every row and column, the edges too.
TEST(Yuv420Conversion, EncodesAsSwscalesAccurateConversionToItsRounding) {
  for (const auto& [width, height] : {std::pair{64, 48}, std::pair{34, 10}, std::pair{320, 180}, std::pair{1920, 8}}) {
    SCOPED_TRACE(::testing::Message() << width << "x" << height);
    const std::vector<std::uint8_t> pixels = noisePixels(width, height);
    std::vector<std::uint8_t> ours(std::size_t(width * height * 3 / 2));
    const Yuv420Target target{ours.data(), ours.data() + width * height, ours.data() + width * height * 5 / 4,
                              width, width / 2, width / 2};
    ASSERT_TRUE(argbToYuv420(pixels.data(), width * 4, width, height, target));
    const std::vector<std::uint8_t> reference = encodedBySwscale(pixels, width, height);
    int worst = 0;
    for (std::size_t i = 0; i < ours.size(); ++i) worst = std::max(worst, std::abs(int(ours[i]) - int(reference[i])));
    EXPECT_LE(worst, 1);
  }
}

}  // namespace
}  // namespace pictavo
