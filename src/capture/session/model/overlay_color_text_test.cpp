#include "capture/session/model/overlay_color_text.h"

#include <QColorSpace>
#include <QImage>

#include <gtest/gtest.h>

namespace pictavo {
namespace {

struct ColorTextCase {
  int red, green, blue, format;
  const char* expected;
};

TEST(OverlayColorTextTest, WritesEachFormatByRemainder) {
  const ColorTextCase cases[] = {
      {31, 91, 255, 0, "#1F5BFF"},
      {31, 91, 255, 1, "rgb(31, 91, 255)"},
      {31, 91, 255, 2, "hsl(224, 100%, 56%)"},
      {31, 91, 255, 3, "#1F5BFF"},
      {31, 91, 255, 4, "rgb(31, 91, 255)"},
      {31, 91, 255, -1, "#1F5BFF"},  // negative remainders fall to hexadecimal
      {31, 91, 255, -2, "#1F5BFF"},
      {0, 0, 0, 0, "#000000"},
      {128, 128, 128, 2, "hsl(0, 0%, 50%)"},
      {255, 255, 255, 2, "hsl(0, 0%, 100%)"},
      {255, 0, 0, 2, "hsl(0, 100%, 50%)"},
      {255, 0, 64, 2, "hsl(345, 100%, 50%)"},  // red sector with a negative hue wraps round
      {0, 255, 0, 2, "hsl(120, 100%, 50%)"},
      {10, 20, 30, 2, "hsl(210, 50%, 8%)"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(OverlayColorText::text(c.red, c.green, c.blue, c.format), QString::fromUtf8(c.expected))
        << c.red << "," << c.green << "," << c.blue << " format " << c.format;
  }
}

TEST(OverlayColorTextTest, ReadsClampedPixelsCountedFromTheTop) {
  QImage image(100, 100, QImage::Format_ARGB32);
  image.fill(Qt::white);
  image.setPixelColor(0, 99, QColor(31, 91, 255));
  image.setPixelColor(99, 0, QColor(10, 20, 30));
  EXPECT_EQ(OverlayColorText::pixel(image, -5, 10000), (OverlayColorText::Pixel{31, 91, 255}));
  EXPECT_EQ(OverlayColorText::pixel(image, 500, -3), (OverlayColorText::Pixel{10, 20, 30}));
  EXPECT_EQ(OverlayColorText::pixel(image, 50, 50), (OverlayColorText::Pixel{255, 255, 255}));
}

TEST(OverlayColorTextTest, ReadsThroughPremultipliedAlpha) {
  QImage image(2, 1, QImage::Format_ARGB32);
  image.setPixelColor(0, 0, QColor(200, 100, 50, 0));
  image.setPixelColor(1, 0, QColor(200, 100, 50, 128));
  EXPECT_EQ(OverlayColorText::pixel(image, 0, 0), (OverlayColorText::Pixel{0, 0, 0}));
  const auto half = OverlayColorText::pixel(image, 1, 0);
  ASSERT_TRUE(half);
  EXPECT_NEAR(half->red, 100, 1);
  EXPECT_NEAR(half->green, 50, 1);
}

TEST(OverlayColorTextTest, ConvertsOtherColourSpacesToSRGB) {
  QImage image(1, 1, QImage::Format_RGB32);
  image.fill(QColor(255, 0, 0));
  image.setColorSpace(QColorSpace(QColorSpace::DisplayP3));
  const auto read = OverlayColorText::pixel(image, 0, 0);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->red, 255);
  EXPECT_LT(read->blue, 10);
  EXPECT_EQ(read->green, 0);  // P3 red lies outside sRGB: clipped, never reads as another hue
}

TEST(OverlayColorTextTest, EmptyImageGivesNothing) {
  EXPECT_FALSE(OverlayColorText::pixel(QImage(), 0, 0));
}

}  // namespace
}  // namespace pictavo
