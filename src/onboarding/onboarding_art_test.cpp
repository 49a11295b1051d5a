// The pictures of the setup guide: their fit, colour probes in light and dark, and a sheet for people to look at
// (build/test/onboarding-pictures.png).

#include "app/test_pictures.h"
#include "foundation/theme/theme.h"
#include "foundation/widgets/layout/view_tree.h"
#include "onboarding/onboarding_art.h"

#include <QPainter>

#include <gtest/gtest.h>

namespace pictavo {
namespace {

using Kind = OnboardingArt::Kind;

QImage render(OnboardingArt& art, QSize size, bool dark) {
  forceAppearance(&art, Appearance{dark, false});
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  art.paint(painter, QSizeF(size));
  return image;
}

bool near(QColor a, QColor b) {
  return std::abs(a.red() - b.red()) <= 4 && std::abs(a.green() - b.green()) <= 4 &&
         std::abs(a.blue() - b.blue()) <= 4 && std::abs(a.alpha() - b.alpha()) <= 4;
}

TEST(OnboardingArtTest, TourPicturesKeepTheirProportionsAndCentre) {
  const auto wide = OnboardingArt::fit(QSizeF(200, 54), 76);
  EXPECT_DOUBLE_EQ(wide.scale, 54.0 / 64);
  EXPECT_NEAR(wide.tx, 67.94, 0.01);
  EXPECT_DOUBLE_EQ(wide.ty, 0);
  const auto capture = OnboardingArt::fit(QSizeF(114, 54), 136);
  EXPECT_NEAR(capture.scale, 0.838, 0.001);
  EXPECT_NEAR(capture.ty, 0.18, 0.01);
  EXPECT_DOUBLE_EQ(OnboardingArt::fit(QSizeF(0, 54), 76).scale, 0);

  OnboardingArt captureArt(Kind::capture, 114, 54), pin(Kind::pin, 64, 54), welcome(Kind::welcome, {}, 200);
  render(captureArt, {114, 54}, false);
  render(pin, {64, 54}, false);
  render(welcome, {560, 200}, false);
  EXPECT_EQ(captureArt.canvas(), QRectF(0, 0, 136, 64));
  EXPECT_EQ(pin.canvas(), QRectF(0, 0, 76, 64));
  EXPECT_TRUE(welcome.canvas().isNull());
}

// One probe per picture: a point well inside one fill, in design units for the tour pictures (drawn at four
// times their canvas) and in points for the others, with the colour it must have.
TEST(OnboardingArtTest, EachPictureFollowsTheAppearanceWhereItShouldAndOnlyThere) {
  struct Probe {
    Kind kind;
    QSize size;
    QPointF at;
    std::optional<QColor> fixed;  // else Theme::surface()
    const ThemeColor* themed = nullptr;
  };
  const Probe probes[] = {
      {Kind::welcome, {560, 200}, {184, 45}, {}, &Theme::surface()},      // the application window
      {Kind::welcome, {560, 200}, {387, 150}, QColor(0x262626)},          // the quick panel
      {Kind::menuBar, {560, 70}, {300, 10}, {}, &Theme::surface()},       // the bar
      {Kind::menuBar, {560, 70}, {447.5, 64}, {}, &Theme::accent()},      // the callout
      {Kind::capture, {544, 256}, {120, 52}, {}, &Theme::surface()},      // the window
      {Kind::annotate, {304, 256}, {20, 48}, QColor(Qt::white)},          // the card
      {Kind::text, {304, 256}, {14, 53}, {}, &Theme::surface()},
      {Kind::record, {304, 256}, {10, 40}, {}, &Theme::surface()},
      {Kind::pin, {304, 256}, {9, 45}, {}, &Theme::fillSecondary()},      // the window behind the pin
      {Kind::history, {304, 256}, {53, 14.5}, {}, &Theme::surface()},     // the search field
      {Kind::phone, {304, 256}, {24.5, 8}, QColor(0x2A2E36)},             // the phone's top edge
  };
  for (const Probe& probe : probes) {
    OnboardingArt art(probe.kind, {}, probe.size.height());
    const bool tour = probe.kind != Kind::welcome && probe.kind != Kind::menuBar;
    const QPoint pixel = (tour ? probe.at * 4 : probe.at).toPoint();
    for (const bool dark : {false, true}) {
      const QColor expected = probe.fixed ? *probe.fixed : probe.themed->resolve(Appearance{dark, false});
      const QColor seen = render(art, probe.size, dark).pixelColor(pixel);
      EXPECT_TRUE(near(seen, expected)) << int(probe.kind) << (dark ? " dark " : " light ") << seen.name(QColor::HexArgb).toStdString()
                                        << " expected " << expected.name(QColor::HexArgb).toStdString();
    }
  }
}

TEST(OnboardingArtTest, SheetOfTheNinePictures) {
  std::vector<QImage> light, dark;
  for (const Kind kind : {Kind::welcome, Kind::capture, Kind::annotate, Kind::text, Kind::record, Kind::pin,
                          Kind::history, Kind::phone, Kind::menuBar}) {
    const bool scene = kind == Kind::welcome || kind == Kind::menuBar;
    const QSize size = scene ? QSize(560, kind == Kind::welcome ? 200 : 70) : QSize(kind == Kind::capture ? 228 : 128, 108);
    OnboardingArt art(kind, {}, size.height());
    light.push_back(render(art, size, false));
    dark.push_back(render(art, size, true));
  }
  const QImage top = testing::sideBySide(light), bottom = testing::sideBySide(dark);
  QImage sheet(top.width(), top.height() + 16 + bottom.height(), QImage::Format_ARGB32_Premultiplied);
  sheet.fill(Qt::lightGray);
  QPainter painter(&sheet);
  painter.drawImage(0, 0, top);
  painter.drawImage(0, top.height() + 16, bottom);
  painter.end();
  EXPECT_TRUE(sheet.save(testing::picturePath(QStringLiteral("onboarding-pictures.png"))));
}

}  // namespace
}  // namespace pictavo
