#include "annotate/beautify_style.h"

#include <gtest/gtest.h>

namespace pictavo {
namespace {

using Json = nlohmann::json;

TEST(BeautifyStyle, EmptyObjectDecodesToTheDefaults) {
  auto style = BeautifyStyle::fromJson(Json::object());
  ASSERT_TRUE(style);
  EXPECT_EQ(*style, BeautifyStyle{});
  EXPECT_EQ(BeautifyStyle{}.toJson(),
            Json::parse(R"({"enabled":true,"background":"#D7EBDF","ratio":"auto","padding":64,"cornerRadius":12,
                            "shadow":0.4,"alignment":4})"));
}

TEST(BeautifyStyle, DecodingIsLenientKeyByKey) {
  auto style = BeautifyStyle::fromJson(Json::parse(
      R"({"ratio":"21:9","padding":"wide","alignment":7,"enabled":"yes","wallpaper":"moon","shadow":0.9,
          "image":"%%%","cornerRadius":null})"));
  ASSERT_TRUE(style);
  EXPECT_EQ(style->ratio, BeautifyRatio::auto_);
  EXPECT_EQ(style->padding, 64);
  EXPECT_EQ(style->alignment, 7);
  EXPECT_TRUE(style->enabled);
  EXPECT_FALSE(style->wallpaper);
  EXPECT_EQ(style->shadow, 0.9);
  EXPECT_FALSE(style->image);
  EXPECT_EQ(style->cornerRadius, 12);

  BeautifyStyle story;
  story.ratio = BeautifyRatio::story;
  story.wallpaper = BeautifyWallpaper::lilac;
  story.image = QByteArray("\x01\x02", 2);
  EXPECT_EQ(story.toJson()["ratio"], "9:16");
  EXPECT_EQ(BeautifyStyle::fromJson(Json::parse(story.toJson().dump())), story);
}

TEST(BeautifyStyle, ValidityBounds) {
  struct Case {
    const char* json;
    bool valid;
  };
  const Case cases[] = {
      {R"({"padding":-1})", false},        {R"({"padding":400})", true},        {R"({"padding":400.5})", false},
      {R"({"cornerRadius":200})", true},   {R"({"cornerRadius":200.5})", false}, {R"({"shadow":1})", true},
      {R"({"shadow":1.01})", false},       {R"({"alignment":8})", true},        {R"({"alignment":9})", false},
      {R"({"alignment":-1})", false},      {R"({"gradientEnd":"#12345"})", false},
      {R"({"background":"  #abcdef "})", true}, {R"({"background":"#GGGGGG"})", false},
  };
  for (const auto& c : cases) EXPECT_EQ(BeautifyStyle::fromJson(Json::parse(c.json))->isValid(), c.valid) << c.json;

  BeautifyStyle style;
  style.image = QByteArray(8'000'000, 'x');
  EXPECT_TRUE(style.isValid());
  style.image->append('x');
  EXPECT_FALSE(style.isValid());
  style.image.reset();
  style.padding = std::nan("");
  EXPECT_FALSE(style.isValid());
}

TEST(BeautifyStyle, WithWallpaperDropsPictureAndGradient) {
  BeautifyStyle style;
  style.image = QByteArray("jpeg");
  style.gradientEnd = QStringLiteral("#000000");
  style.padding = 10;
  style.cornerRadius = 3;
  style.shadow = 0.2;
  style.alignment = 2;
  style.ratio = BeautifyRatio::square;
  const auto walled = style.withWallpaper(BeautifyWallpaper::aurora);
  EXPECT_FALSE(walled.image);
  EXPECT_FALSE(walled.gradientEnd);
  EXPECT_EQ(walled.wallpaper, BeautifyWallpaper::aurora);
  // Even blend of 0x16324F and 0x2A1B4A.
  EXPECT_EQ(walled.background, QStringLiteral("#20274D"));
  EXPECT_EQ(walled.padding, 10);
  EXPECT_EQ(walled.cornerRadius, 3);
  EXPECT_EQ(walled.alignment, 2);
  EXPECT_EQ(walled.ratio, BeautifyRatio::square);
}

TEST(BeautifyPreset, StrictDecodingAndBuiltIns) {
  EXPECT_FALSE(BeautifyPreset::fromJson(Json::parse(R"({"name":"x"})")));
  EXPECT_FALSE(BeautifyPreset::fromJson(Json::parse(R"({"name":3,"style":{}})")));
  auto preset = BeautifyPreset::fromJson(Json::parse(R"({"name":"Paper","style":{"padding":10}})"));
  ASSERT_TRUE(preset);
  EXPECT_EQ(preset->style.padding, 10);

  const auto builtIn = BeautifyPreset::builtIn();
  ASSERT_EQ(builtIn.size(), 3u);
  BeautifyStyle expected;
  expected.ratio = BeautifyRatio::wide;
  EXPECT_EQ(builtIn[0].style, expected);
  for (const auto& p : builtIn) EXPECT_TRUE(p.style.isValid());
}

}  // namespace
}  // namespace pictavo
