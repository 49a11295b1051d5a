#include "pins/inspector/inspector_measurement.h"
#include "pins/inspector/pixel_color.h"
#include "pins/inspector/pixel_measurement.h"
#include "pins/inspector/pixel_sampler.h"

#include <QColorSpace>

#include <gtest/gtest.h>

namespace pictavo {
namespace {

using Kind = PixelMeasurement::Kind;

TEST(PixelMeasurementTest, KindAndLabelFollowTheDriftRuleAndTruncate) {
  struct Row {
    QPointF start, end;
    Kind kind;
    const char* label;
  };
  for (const Row& row : {
           Row{{0, 0}, {10, 2}, Kind::horizontal, "10 px"},
           Row{{0, 0}, {10, 3}, Kind::box, "10 × 3 px"},
           Row{{0, 0}, {2, 10}, Kind::vertical, "10 px"},
           Row{{0, 0}, {100, 20}, Kind::horizontal, "100 px"},
           Row{{0, 0}, {100, 21}, Kind::box, "100 × 21 px"},
           Row{{10.3, 5}, {20.9, 5}, Kind::horizontal, "10 px"},
           Row{{5, 5}, {5, 5}, Kind::horizontal, "0 px"},
           Row{{7, 40}, {7.5, 2}, Kind::vertical, "38 px"},
       }) {
    const PixelMeasurement measurement{row.start, row.end, 1};
    EXPECT_EQ(measurement.kind(), row.kind) << row.label;
    EXPECT_EQ(measurement.label(), QString::fromUtf8(row.label));
  }
  EXPECT_EQ((PixelMeasurement{{0, 0}, {3, 4}, 1}.detail()), QStringLiteral("3 × 4 px · distance 5.0 px"));
  EXPECT_EQ((PixelMeasurement{{0, 0}, {3, 4}, 2}.detail()), QStringLiteral("6 × 8 px · distance 10.0 px"));
}

TEST(PixelColorTest, TextsOfEachFormat) {
  struct Row {
    PixelColor color;
    const char *hex, *rgb, *hsl, *rgbShown, *hslShown;
  };
  for (const Row& row : {
           Row{{255, 0, 0}, "#FF0000", "rgb(255, 0, 0)", "hsl(0, 100%, 50%)", "255, 0, 0", "0°, 100%, 50%"},
           Row{{31, 91, 255}, "#1F5BFF", "rgb(31, 91, 255)", "hsl(224, 100%, 56%)", "31, 91, 255", "224°, 100%, 56%"},
           Row{{255, 255, 255}, "#FFFFFF", "rgb(255, 255, 255)", "hsl(0, 0%, 100%)", "255, 255, 255", "0°, 0%, 100%"},
           Row{{128, 128, 128}, "#808080", "rgb(128, 128, 128)", "hsl(0, 0%, 50%)", "128, 128, 128", "0°, 0%, 50%"},
           // The hue rounds up to 360 and wraps to 0.
           Row{{255, 0, 1}, "#FF0001", "rgb(255, 0, 1)", "hsl(0, 100%, 50%)", "255, 0, 1", "0°, 100%, 50%"},
       }) {
    EXPECT_EQ(row.color.text(0), QString::fromUtf8(row.hex));
    EXPECT_EQ(row.color.text(1), QString::fromUtf8(row.rgb));
    EXPECT_EQ(row.color.text(2), QString::fromUtf8(row.hsl));
    EXPECT_EQ(row.color.displayText(0), QString::fromUtf8(row.hex));
    EXPECT_EQ(row.color.displayText(1), QString::fromUtf8(row.rgbShown));
    EXPECT_EQ(row.color.displayText(2), QString::fromUtf8(row.hslShown));
    EXPECT_EQ(row.color.text(3), QString::fromUtf8(row.hex));
    EXPECT_EQ(row.color.text(-1), QString::fromUtf8(row.hex));
  }
}

TEST(PixelColorTest, HexTextsParseWithOrWithoutSignAndBlanks) {
  for (const char* text : {"#1f5bff", "1F5BFF", "  1F5BFF  "})
    EXPECT_EQ(PixelColor::fromHex(QString::fromUtf8(text)), (PixelColor{31, 91, 255})) << text;
  EXPECT_FALSE(PixelColor::fromHex(QStringLiteral("#12345")));
  EXPECT_FALSE(PixelColor::fromHex(QStringLiteral("red")));
}

TEST(PixelSamplerTest, ReadsRowsFromTheTopOverTransparentBlackAndNothingOutside) {
  QImage image(3, 2, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  image.setPixelColor(2, 0, QColor(200, 100, 50));
  image.setPixelColor(0, 1, QColor(200, 100, 50, 128));
  EXPECT_EQ(PixelSampler::color(image, 2, 0), (PixelColor{200, 100, 50}));
  const auto half = PixelSampler::color(image, 0, 1);
  ASSERT_TRUE(half);
  EXPECT_NEAR(half->red, 100, 1);
  EXPECT_NEAR(half->green, 50, 1);
  EXPECT_EQ(PixelSampler::color(image, 1, 1), (PixelColor{0, 0, 0}));
  for (const QPoint outside : {QPoint(3, 0), QPoint(0, 2), QPoint(-1, 0), QPoint(0, -1)})
    EXPECT_FALSE(PixelSampler::color(image, outside.x(), outside.y()));
}

TEST(PixelSamplerTest, AWideGamutPictureIsReadInSRGB) {
  QImage image(1, 1, QImage::Format_RGB32);
  image.fill(QColor(234, 51, 35));  // sRGB red in Display P3's numbers
  image.setColorSpace(QColorSpace::DisplayP3);
  const auto red = PixelSampler::color(image, 0, 0);
  ASSERT_TRUE(red);
  EXPECT_GE(red->red, 250);
  EXPECT_LE(red->green, 8);
}

TEST(InspectorMeasurementTest, NewMeasurementsAreNamedAndColouredByKind) {
  const auto width = InspectorMeasurement::make({{0, 0}, {10, 0}, 1});
  const auto area = InspectorMeasurement::make({{0, 0}, {10, 10}, 1});
  EXPECT_EQ(width.name, QStringLiteral("Width"));
  EXPECT_EQ(width.color, QColor(0xD6, 0x33, 0x6C));
  EXPECT_EQ(area.name, QStringLiteral("Area"));
  EXPECT_EQ(area.color, QColor(0x1D, 0x4E, 0x9E));
  EXPECT_EQ(InspectorMeasurement::make({{0, 0}, {0, 10}, 1}).name, QStringLiteral("Height"));
  EXPECT_NE(width.id, area.id);
}

}  // namespace
}  // namespace pictavo
