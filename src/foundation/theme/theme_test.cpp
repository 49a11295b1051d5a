#include "foundation/theme/theme.h"

#include "foundation/theme/color_code.h"

#include <gtest/gtest.h>

#include <cmath>

namespace pictavo {
namespace {

class AppearanceScope {
 public:
  explicit AppearanceScope(const SystemAppearance& appearance) : saved_(SystemAppearance::current()) {
    SystemAppearance::setCurrent(appearance);
  }
  ~AppearanceScope() { SystemAppearance::setCurrent(saved_); }

 private:
  SystemAppearance saved_;
};

TEST(ColorCodeTest, ReadsCodesInTheirAcceptedForms) {
  struct Row {
    const char* text;
    std::optional<QRgb> rgb;
  };
  const Row rows[] = {
      {"#1F5BFF", qRgb(31, 91, 255)},
      {"#1f5bff", qRgb(31, 91, 255)},
      {"1F5BFF", qRgb(31, 91, 255)},
      {" \t#1F5BFF\t ", qRgb(31, 91, 255)},
      {"##1F5BFF", qRgb(31, 91, 255)},
      {"#1F5#BFF", qRgb(31, 91, 255)},
      {"+FFFFF", qRgb(15, 255, 255)},
      {"-00000", qRgb(0, 0, 0)},
      {"-00001", std::nullopt},
      {"#12345", std::nullopt},
      {"#12345678", std::nullopt},
      {"#GGGGGG", std::nullopt},
      {"", std::nullopt},
      {"\n#1F5BFF", std::nullopt},
  };
  for (const Row& row : rows) {
    const auto color = ColorCode::parse(QString::fromUtf8(row.text));
    ASSERT_EQ(color.has_value(), row.rgb.has_value()) << row.text;
    if (color) {
      EXPECT_EQ(color->rgb(), *row.rgb) << row.text;
      EXPECT_EQ(color->alphaF(), 1.0f);
    }
  }
}

TEST(ColorCodeTest, WritesRoundedClampedUpperCaseCodes) {
  EXPECT_EQ(ColorCode::hexString(QColor(255, 255, 255)), QStringLiteral("#FFFFFF"));
  EXPECT_EQ(ColorCode::hexString(QColor::fromRgbF(0.5f, 0, 1)), QStringLiteral("#8000FF"));
  EXPECT_EQ(ColorCode::hexString(QColor()), QStringLiteral("#000000"));
  // Components outside sRGB (a wide-gamut colour) are clamped, so the code still reads back.
  const QColor wide = QColor::fromRgbF(1.2f, -0.1f, 0.5f).toExtendedRgb();
  const QString code = ColorCode::hexString(wide);
  EXPECT_EQ(code, QStringLiteral("#FF0080"));
  EXPECT_TRUE(ColorCode::isValid(code));
  EXPECT_EQ(ColorCode::hexString(ColorCode::fromRgb(0xAB1F5BFF)), QStringLiteral("#1F5BFF"));
}

TEST(ColorCodeTest, LuminanceWeighsTheChannels) {
  EXPECT_NEAR(ColorCode::luminance(Qt::white), 1.0, 1e-9);
  EXPECT_EQ(ColorCode::luminance(Qt::black), 0.0);
  EXPECT_NEAR(ColorCode::luminance(QColor(255, 0, 0)), 0.299, 1e-9);
}

TEST(ColorCodeTest, ContrastRatioMatchesTheGuidelinesFigures) {
  const struct {
    QColor a, b;
    double ratio;
  } cases[] = {
      {Qt::black, Qt::white, 21.0},
      {Qt::white, Qt::black, 21.0},
      {QColor(118, 118, 118), Qt::white, 4.54},  // the lightest grey that passes on white
      {QColor(128, 128, 128), Qt::white, 3.95},
      {QColor(40, 40, 40), QColor(29, 29, 29), 1.14},
      {QColor(50, 100, 150), QColor(50, 100, 150), 1.0},
  };
  for (const auto& c : cases) EXPECT_NEAR(ColorCode::contrastRatio(c.a, c.b), c.ratio, 0.01) << c.a.name().toStdString();
}

TEST(ThemeTest, DynamicColoursFollowAppearanceAndContrast) {
  {
    AppearanceScope scope({.dark = true, .increaseContrast = true});
    EXPECT_EQ(Theme::border().resolve().rgb(), qRgb(125, 132, 145));
    EXPECT_EQ(Theme::accentText().resolve().rgb(), qRgb(155, 186, 255));
  }
  {
    AppearanceScope scope({.dark = true});
    EXPECT_EQ(Theme::border().resolve().rgb(), qRgb(46, 51, 60));
    EXPECT_EQ(Theme::border().resolve({.dark = true, .highContrast = true}).rgb(), qRgb(125, 132, 145));
    EXPECT_EQ(Theme::border().resolve({.dark = false, .highContrast = true}).rgb(), qRgb(127, 133, 144));
  }
  {
    AppearanceScope scope({});
    EXPECT_EQ(Theme::accentSoft().resolve().rgb(), qRgb(232, 238, 255));
    EXPECT_EQ(Theme::accent().resolve({.dark = true}).rgb(), qRgb(31, 91, 255));
  }
  // Only a light contrast slot: dark appearances never use a contrast colour.
  const ThemeColor lightOnly = Theme::dynamic(Qt::white, Qt::black, QColor(Qt::red));
  EXPECT_EQ(lightOnly.resolve({.dark = true, .highContrast = true}), QColor(Qt::black));
  EXPECT_EQ(lightOnly.resolve({.dark = false, .highContrast = true}), QColor(Qt::red));
}

TEST(ThemeTest, TranslucentColoursTurnOpaqueWithReduceTransparency) {
  {
    AppearanceScope scope({});
    EXPECT_NEAR(Theme::hudBackground().resolve().alphaF(), 0.96, 1e-3);
  }
  AppearanceScope scope({.reduceTransparency = true});
  EXPECT_EQ(Theme::hudBackground().resolve().alphaF(), 1.0f);
  EXPECT_EQ(Theme::hudBackground().resolve().rgb(), qRgb(33, 33, 33));
  EXPECT_TRUE(Theme::reduceTransparency());
}

TEST(ThemeTest, PaletteAndReplacementCodes) {
  const auto& palette = Theme::annotationPalette();
  ASSERT_EQ(palette.size(), 7u);
  const char* names[] = {"Red", "Yellow", "Green", "Blue", "Purple", "White", "Black"};
  const char* codes[] = {"#F2382C", "#FFCB30", "#14A57A", "#3A8DFF", "#A84FCC", "#FFFFFF", "#1B1D21"};
  for (std::size_t i = 0; i < palette.size(); ++i) {
    EXPECT_EQ(palette[i].name, QString::fromLatin1(names[i]));
    EXPECT_EQ(ColorCode::hexString(palette[i].color), QString::fromLatin1(codes[i]));
  }
  EXPECT_EQ(Theme::darkVariant(QStringLiteral("#fa5151")), QStringLiteral("#F2382C"));
  EXPECT_EQ(Theme::darkVariant(QStringLiteral("#191919")), QStringLiteral("#1B1D21"));
  EXPECT_EQ(Theme::darkVariant(QStringLiteral("#abcdef")), QStringLiteral("#abcdef"));
}

TEST(ThemeTest, FontCacheStopsGrowingAtItsLimit) {
  const QFont bold = Theme::font(13, Theme::FontWeight::bold);
  EXPECT_EQ(bold.weight(), QFont::Bold);
  EXPECT_EQ(bold.pixelSize(), 13);  // the design size on any display, not a point size
  EXPECT_EQ(Theme::font(-0.0 + 13, Theme::FontWeight::bold), bold);
  for (int i = 0; i < 600; ++i) Theme::monoFont(8 + i * 0.25);
  EXPECT_EQ(Theme::cachedFontCount(), Theme::fontCacheLimit);
  const QFont uncached = Theme::digitsFont(999);
  EXPECT_EQ(uncached.pixelSize(), 999);
  EXPECT_EQ(Theme::cachedFontCount(), Theme::fontCacheLimit);
  EXPECT_EQ(Theme::qtFontWeight(Theme::FontWeight::regular), 400);
  EXPECT_EQ(Theme::qtFontWeight(Theme::FontWeight::semibold), 600);
}

TEST(ThemeTest, MotionAnswersTheCurrentPreference) {
  {
    AppearanceScope scope({.reduceMotion = true});
    EXPECT_TRUE(Motion::reduceMotion());
  }
  AppearanceScope scope({});
  EXPECT_FALSE(Motion::reduceMotion());
}

}  // namespace
}  // namespace pictavo
