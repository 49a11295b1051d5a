#include "capture/engine/recording/picture_converter.h"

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
