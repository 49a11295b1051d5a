#include "capture/overlay/toolbar/style_option_glyphs.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace pictavo {
namespace {

// The glyph drawn at 8x in white on black.
QImage glyphImage(const OverlayToolbarOption& option, std::optional<QColor> chosen = std::nullopt) {
  QImage image(128, 128, QImage::Format_ARGB32);
  image.fill(Qt::black);
  QPainter painter(&image);
  painter.scale(8, 8);
  StyleOptionGlyphs::glyph(option, [chosen] { return chosen; })(painter, QRectF(0, 0, 16, 16), Qt::white);
  return image;
}

// How many times the brightness flips between bright and dim along row y.
int flips(const QImage& image, int y) {
  int count = 0;
  bool bright = image.pixelColor(12, y).red() > 180;
  for (int x = 13; x < 116; ++x) {
    const bool now = image.pixelColor(x, y).red() > 180;
    if (now != bright) ++count;
    bright = now;
  }
  return count;
}

TEST(StyleOptionGlyphsTest, StrengthBoardsHaveCellsSizedByTheLevel) {
  struct Case {
    RedactionStrength level;
    int cells;
  };
  for (const Case& c : {Case{RedactionStrength::strong, 2}, Case{RedactionStrength::medium, 4}, Case{RedactionStrength::light, 6}}) {
    const QImage image = glyphImage(OverlayToolbarOption::strength(c.level));
    EXPECT_EQ(flips(image, 64 - 128 / (2 * c.cells)), c.cells - 1) << c.cells;
  }
}

TEST(StyleOptionGlyphsTest, TextGlyphsFollowTheChosenColour) {
  const auto marker = OverlayToolbarOption::text(TextStyle::marker);
  const QImage red = glyphImage(marker, QColor(255, 0, 0));
  const QImage blue = glyphImage(marker, QColor(0, 0, 255));
  EXPECT_NE(red.pixelColor(20, 72), blue.pixelColor(20, 72)) << "the marker band takes the bar's colour";
  const QImage noBar = glyphImage(OverlayToolbarOption::text(TextStyle::block));
  EXPECT_EQ(noBar.pixelColor(16, 20), QColor(Qt::white)) << "without the bar the glyph colour is used";
}

TEST(StyleOptionGlyphsTest, CurvedArrowsBendAndTheOthersRunStraight) {
  // Off the diagonal along the shaft (below the head) only the curved arrow has ink.
  const auto inkOffDiagonal = [](ArrowStyle style) {
    const QImage image = glyphImage(OverlayToolbarOption::arrow(style));
    int ink = 0;
    for (int y = 76; y < 104; ++y)
      for (int x = 0; x < 128; ++x)
        if (std::abs(x - (128 - y)) > 16 && image.pixelColor(x, y).red() > 128) ++ink;
    return ink;
  };
  EXPECT_EQ(inkOffDiagonal(ArrowStyle::line), 0);
  EXPECT_EQ(inkOffDiagonal(ArrowStyle::tapered), 0);
  EXPECT_GT(inkOffDiagonal(ArrowStyle::curved), 20);
}

}  // namespace
}  // namespace pictavo
