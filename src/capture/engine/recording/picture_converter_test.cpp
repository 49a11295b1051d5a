#include "capture/engine/recording/picture_converter.h"
#include "capture/engine/recording/yuv420_conversion.h"

extern "C" {
#include <libswscale/swscale.h>
}

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <vector>

namespace pictavo {
namespace {

struct Yuv420 {
  int width, height;
  std::vector<std::uint8_t> y, u, v;
  Yuv420(int w, int h)
      : width(w), height(h), y(std::size_t(w) * h), u(std::size_t(w / 2) * (h / 2)), v(std::size_t(w / 2) * (h / 2)) {}
  PictureConverter::Planes planes() { return {{y.data(), u.data(), v.data()}, {width, width / 2, width / 2}}; }
};

std::vector<std::uint8_t> noise(int width, int height, unsigned seed) {
  std::vector<std::uint8_t> pixels(std::size_t(width) * height * 4);
  std::mt19937 random(seed);
  for (auto& byte : pixels) byte = std::uint8_t(random());
  return pixels;
}

// What the scaler the movie used before makes of the same pixels, with the matrix and ranges the movie declares.
Yuv420 byScaler(const std::vector<std::uint8_t>& bgrx, int width, int height) {
  Yuv420 out(width, height);
  SwsContext* scaler = sws_getContext(width, height, AV_PIX_FMT_BGRA, width, height, AV_PIX_FMT_YUV420P,
                                      SWS_BILINEAR | SWS_ACCURATE_RND, nullptr, nullptr, nullptr);
  sws_setColorspaceDetails(scaler, sws_getCoefficients(SWS_CS_DEFAULT), 1, sws_getCoefficients(SWS_CS_ITU709), 0, 0,
                           1 << 16, 1 << 16);
  const std::uint8_t* src[] = {bgrx.data()};
  const int srcStride[] = {width * 4};
  std::uint8_t* dst[] = {out.y.data(), out.u.data(), out.v.data()};
  const int dstStride[] = {width, width / 2, width / 2};
  sws_scale(scaler, src, srcStride, 0, height, dst, dstStride);
  sws_freeContext(scaler);
  return out;
}

int largestDifference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
  int largest = 0;
  for (std::size_t i = 0; i < a.size(); ++i) largest = std::max(largest, std::abs(int(a[i]) - int(b[i])));
  return largest;
}

TEST(PictureConverterTest, FlatColoursGetTheirVideoRangeValues) {
  struct Case {
    std::uint8_t r, g, b;
    int y, u, v;
  };
  const Case cases[] = {
      {0, 0, 0, 16, 128, 128},       {255, 255, 255, 235, 128, 128}, {255, 0, 0, 63, 102, 240},
      {0, 255, 0, 173, 42, 26},      {0, 0, 255, 32, 240, 118},      {128, 128, 128, 126, 128, 128},
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> pixels;
    for (int i = 0; i < 4 * 2; ++i) pixels.insert(pixels.end(), {c.b, c.g, c.r, 0});
    Yuv420 out(4, 2);
    PictureConverter(1).convert(pixels.data(), 16, 4, 2, out.planes());
    EXPECT_NEAR(out.y[0], c.y, 1) << int(c.r) << ',' << int(c.g) << ',' << int(c.b);
    EXPECT_NEAR(out.u[1], c.u, 1) << int(c.r) << ',' << int(c.g) << ',' << int(c.b);
    EXPECT_NEAR(out.v[1], c.v, 1) << int(c.r) << ',' << int(c.g) << ',' << int(c.b);
  }
}

TEST(PictureConverterTest, AgreesWithTheScalerOnAFlatPictureAndMatchesItsLumaOnNoise) {
  const int width = 64, height = 32;
  std::vector<std::uint8_t> flat;
  for (int i = 0; i < width * height; ++i) flat.insert(flat.end(), {220, 160, 40, 0});
  Yuv420 ours(width, height);
  PictureConverter(1).convert(flat.data(), width * 4, width, height, ours.planes());
  const Yuv420 theirs = byScaler(flat, width, height);
  EXPECT_LE(largestDifference(ours.y, theirs.y), 1);
  EXPECT_LE(largestDifference(ours.u, theirs.u), 1);
  EXPECT_LE(largestDifference(ours.v, theirs.v), 1);

  // On noise the chroma filters differ (ours averages each 2x2 block); the luma is per pixel in both.
  const auto pixels = noise(width, height, 7);
  PictureConverter(1).convert(pixels.data(), width * 4, width, height, ours.planes());
  EXPECT_LE(largestDifference(ours.y, byScaler(pixels, width, height).y), 1);
}

TEST(PictureConverterTest, ThreadsSplitTheRowsWithoutChangingAByteAndIgnoreTheFourthByte) {
  const int width = 96, height = 70;  // 35 pairs of rows: bands of unequal length
  auto pixels = noise(width, height, 11);
  Yuv420 one(width, height);
  PictureConverter(1).convert(pixels.data(), width * 4, width, height, one.planes());
  PictureConverter threaded(4);
  for (int round = 0; round < 3; ++round) {
    Yuv420 many(width, height);
    for (std::size_t i = 3; i < pixels.size(); i += 4) pixels[i] = std::uint8_t(round * 100);
    threaded.convert(pixels.data(), width * 4, width, height, many.planes());
    EXPECT_EQ(many.y, one.y) << round;
    EXPECT_EQ(many.u, one.u) << round;
    EXPECT_EQ(many.v, one.v) << round;
  }
}

// The integer sums per pixel and per 2x2 block, written out plainly.
Yuv420 byFormula(const std::vector<std::uint8_t>& bgrx, int width, int height) {
  using namespace Bt709VideoRange;
  Yuv420 out(width, height);
  auto at = [&](int x, int y, int channel) { return int(bgrx[(std::size_t(y) * width + x) * 4 + channel]); };
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      out.y[std::size_t(y) * width + x] =
          std::uint8_t(((yr * at(x, y, 2) + yg * at(x, y, 1) + yb * at(x, y, 0) + half) >> shift) + 16);
    }
  }
  for (int j = 0; j < height / 2; ++j) {
    for (int i = 0; i < width / 2; ++i) {
      int sum[3] = {};
      for (int c = 0; c < 3; ++c)
        sum[c] = at(2 * i, 2 * j, c) + at(2 * i + 1, 2 * j, c) + at(2 * i, 2 * j + 1, c) + at(2 * i + 1, 2 * j + 1, c);
      const std::size_t k = std::size_t(j) * (width / 2) + i;
      out.u[k] = std::uint8_t(((ur * sum[2] + ug * sum[1] + ub * sum[0] + (half << 2)) >> (shift + 2)) + 128);
      out.v[k] = std::uint8_t(((vr * sum[2] + vg * sum[1] + vb * sum[0] + (half << 2)) >> (shift + 2)) + 128);
    }
  }
  return out;
}

TEST(PictureConverterTest, EveryWidthGetsTheFormulasBytesAcrossTheWholeRow) {
  // Rows are taken sixteen pixels at a time where the processor allows: widths below, at and around a step, and
  // with a remainder, on noise and on the extremes (black and white).
  for (const int width : {2, 6, 14, 16, 18, 30, 32, 34, 50, 130}) {
    const int height = 6;
    for (unsigned seed : {1u, 2u}) {
      auto pixels = noise(width, height, seed * 100 + unsigned(width));
      if (seed == 2) {
        for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = (i / 4) % 3 == 0 ? 0 : 255;
      }
      Yuv420 ours(width, height);
      PictureConverter(1).convert(pixels.data(), width * 4, width, height, ours.planes());
      const Yuv420 expected = byFormula(pixels, width, height);
      EXPECT_EQ(ours.y, expected.y) << width << " seed " << seed;
      EXPECT_EQ(ours.u, expected.u) << width << " seed " << seed;
      EXPECT_EQ(ours.v, expected.v) << width << " seed " << seed;
    }
  }
}

TEST(PictureConverterTest, ReadsRowsByTheirStride) {
  const int width = 8, height = 4, stride = width * 4 + 16;
  std::vector<std::uint8_t> padded(std::size_t(stride) * height, 0xff);
  const auto packed = noise(width, height, 3);
  for (int y = 0; y < height; ++y) std::copy_n(packed.begin() + y * width * 4, width * 4, padded.begin() + y * stride);
  Yuv420 a(width, height), b(width, height);
  PictureConverter(1).convert(packed.data(), width * 4, width, height, a.planes());
  PictureConverter(1).convert(padded.data(), stride, width, height, b.planes());
  EXPECT_EQ(a.y, b.y);
  EXPECT_EQ(a.u, b.u);
}

TEST(PictureConverterTest, TakesOnlyEvenSizes) {
  EXPECT_TRUE(PictureConverter::handles(1920, 1080));
  EXPECT_FALSE(PictureConverter::handles(1921, 1080));
  EXPECT_FALSE(PictureConverter::handles(1920, 1081));
  EXPECT_FALSE(PictureConverter::handles(0, 0));
}

}  // namespace
}  // namespace pictavo
