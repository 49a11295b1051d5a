#include "guides/tutorial_style.h"

#include "foundation/theme/color_code.h"
#include "guides/guide_test_support.h"

#include <QPainter>

#include <gtest/gtest.h>

namespace pictavo {
namespace {

// The smallest rectangle holding every pixel of `color`.
QRect extentOf(const QImage& image, QColor color) {
  QRect found;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (image.pixelColor(x, y).rgb() == color.rgb()) found |= QRect(x, y, 1, 1);
    }
  }
  return found;
}

TEST(TutorialStepRendering, RedactionsAreWidenedToWholePixelsFromTheBottomLeft) {
  TutorialStep step = guidetest::step(QStringLiteral("s"), QSize(1600, 1200), QSizeF(800, 600));
  step.redactions = {QRectF(10.25, 10.25, 20, 20)};
  const auto image = step.redactedImage();
  ASSERT_TRUE(image);
  // (20, 20, 41, 41) counted from the bottom left is rows 1139...1179 from the top.
  EXPECT_EQ(extentOf(*image, TutorialStyle::redactionFill()), QRect(20, 1200 - 20 - 41, 41, 41));
  step.redactions = {QRectF(30.25, 30.25, -20, -20)};
  EXPECT_EQ(extentOf(*step.redactedImage(), TutorialStyle::redactionFill()), QRect(20, 1200 - 20 - 41, 41, 41))
      << "a negative size counts by its corners";
}

TEST(TutorialStepRendering, BadgeTextIsDarkOnlyOnLightMarkers) {
  const auto& palette = TutorialStyle::markerColors();
  ASSERT_EQ(palette.size(), 4u);
  EXPECT_EQ(palette[0].name, QStringLiteral("Red"));
  EXPECT_EQ(ColorCode::hexString(palette[1].color), QStringLiteral("#3A8DFF"));
  for (std::size_t i = 0; i < palette.size(); ++i) {
    QImage image(80, 80, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    QPainter painter(&image);
    TutorialStyle::drawMarker(painter, QPointF(40, 40), 7, palette[i].color, false, true, false);
    painter.end();
    int white = 0;  // in the middle of the badge, where only the digit can be white
    for (int y = 35; y < 45; ++y) {
      for (int x = 36; x < 44; ++x) white += image.pixelColor(x, y).rgb() == QColor(Qt::white).rgb();
    }
    const bool dark = white == 0;
    EXPECT_EQ(dark, i == 3) << palette[i].name.toStdString();
  }
}

TEST(TutorialStepRendering, BadgeSitsUpAndRightOfTheClickWhenTheMarkerShows) {
  EXPECT_EQ(TutorialStyle::badgeCenter(QPointF(100, 50), true), QPointF(120, 70));
  EXPECT_EQ(TutorialStyle::badgeCenter(QPointF(100, 50), false), QPointF(100, 50));
  TutorialStep step = guidetest::step(QStringLiteral("s"), QSize(400, 400), QSizeF(200, 200));
  step.clickPoint = QPointF(100, 50);  // 150 from the top
  const QColor red = TutorialStyle::markerColors()[0].color;
  const auto image = step.renderedImage(1, {true, true, red});
  ASSERT_TRUE(image);
  EXPECT_EQ(image->deviceIndependentSize(), QSizeF(200, 200));
  const QRect badge = extentOf(*image, red);
  EXPECT_NEAR(badge.center().x() / 2.0, 120, 1.5);
  EXPECT_NEAR(badge.center().y() / 2.0, 200 - 70, 1.5);
  EXPECT_NEAR(badge.height() / 2.0, 22, 1.5) << "24 high less the white outline";

  const QRect wide = extentOf(*step.renderedImage(1234, {true, true, red}), red);
  EXPECT_GT(wide.width(), badge.width());
  const auto png = step.renderedPNG(3, {true, true, red});
  ASSERT_TRUE(png);
  EXPECT_EQ(QImage::fromData(*png).size(), QSize(400, 400));
}

// A click near the picture's top or right edge (a window's title bar, its close button) keeps its number: the
// badge turns below or to the left of the rings, whole inside the picture, as the canvas finds it.
TEST(TutorialStepRendering, NearAnEdgeTheBadgeTurnsInsideThePicture) {
  const QColor red = TutorialStyle::markerColors()[0].color;
  struct Row {
    const char* name;
    QPointF click;      // y-up points of a 200 × 200 picture
    QPointF badge;
  };
  for (const Row& row : {Row{"top", {100, 195}, {120, 175}}, Row{"right", {190, 50}, {170, 70}},
                         Row{"top right corner", {195, 196}, {175, 176}}}) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(TutorialStyle::badgeCenter(row.click, true, QSizeF(200, 200)), row.badge);
    TutorialStep step = guidetest::step(QStringLiteral("s"), QSize(400, 400), QSizeF(200, 200));
    step.clickPoint = row.click;
    const auto image = step.renderedImage(1, {true, true, red});
    ASSERT_TRUE(image);
    const QRect badge = extentOf(*image, red);
    EXPECT_NEAR(badge.center().x() / 2.0, row.badge.x(), 1.5);
    EXPECT_NEAR(badge.center().y() / 2.0, 200 - row.badge.y(), 1.5);
    EXPECT_NEAR(badge.height() / 2.0, 22, 1.5) << "the whole badge";
  }
}

TEST(TutorialStepRendering, UnreadablePicturesFail) {
  TutorialStep step = guidetest::step(QStringLiteral("s"));
  step.imagePNG = guidetest::pngHeader(10, 10);
  EXPECT_EQ(step.renderedPNG(1, {}).error(), CaptureError::imageUnavailable());
}

TEST(TutorialExportText, HeadingsAndDefaults) {
  TutorialStep step = guidetest::step(QStringLiteral("Open\nSettings"));
  TutorialExportOptions options;
  EXPECT_EQ(exportHeading(step, 2, options), QStringLiteral("3. Open Settings"));
  step.title = QStringLiteral("a\r\nb");
  options.showNumbers = false;
  EXPECT_EQ(exportHeading(step, 2, options), QStringLiteral("a  b"));
  const TutorialExportOptions defaults;
  EXPECT_TRUE(defaults.showNumbers && defaults.showMarkers && defaults.includeNotes && defaults.onePerPage);
  EXPECT_FALSE(defaults.footer);
  EXPECT_EQ(defaults.footerText, QStringLiteral("Created with Pictavo"));
}

}  // namespace
}  // namespace pictavo
