#include "annotate/annotation_item.h"

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

// Designated initialisers leave the other options at their defaults on purpose.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace pictavo {
namespace {

using Json = nlohmann::json;

Json minimalItemJson() {
  return Json::parse(R"({"id":"7F1C5B8E-3A52-4C0C-9A65-0B3B8E0C1D2E","tool":0,"color":[1,0,0,1],"size":1,
    "startPoint":[1,2],"endPoint":[3,4],"points":[],"text":"","stepNumber":0})");
}

QByteArray pngBytes(int w, int h) {
  QImage image(w, h, QImage::Format_ARGB32);
  image.fill(Qt::red);
  QByteArray out;
  QBuffer buffer(&out);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "png");
  return out;
}

TEST(AnnotationItemJson, NewItemWritesOnlyTheNineRequiredKeys) {
  AnnotationItem item(AnnotationTool::arrow, {0, 0, 1, 1}, StrokeSize::small, {0, 0}, {10, 10});
  const Json json = item.toJson();
  std::vector<std::string> keys;
  for (const auto& [key, value] : json.items()) keys.push_back(key);
  EXPECT_THAT(keys, ::testing::UnorderedElementsAre("id", "tool", "color", "size", "startPoint", "endPoint",
                                                    "points", "text", "stepNumber"));
  auto back = AnnotationItem::fromJson(json);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, item);
}

TEST(AnnotationItemJson, RoundTripKeepsEveryField) {
  AnnotationItem item(AnnotationTool::text, {0.1, 0.2, 0.3, 0.4}, StrokeSize::large, {5, 6}, {7, 8},
                      {.points = {{1.5, 2.5}, {3, 4}}, .text = QStringLiteral("Hi\nthere"), .stepNumber = 7});
  item.fill = FillStyle::solid;
  item.textStyle = TextStyle::mono;
  item.arrowStyle = ArrowStyle::curved;
  item.curve = -1.25;
  item.mosaicShape = MosaicShape::rectangle;
  item.spotlightShape = SpotlightShape::ellipse;
  item.stepStyle = StepStyle::lowercase;
  item.strength = RedactionStrength::strong;
  item.textWidth = 120;
  item.fontSize = 33;
  item.highlightHeight = 17;
  auto back = AnnotationItem::fromJson(Json::parse(item.toJson().dump()));
  ASSERT_TRUE(back) << back.error().detail.toStdString();
  EXPECT_EQ(*back, item);
}

struct LegacyCase {
  const char* extra;  // keys merged into the minimal item
  FillStyle fill;
  TextStyle textStyle;
};

TEST(AnnotationItemJson, LegacyKeysAndLenientStyles) {
  const LegacyCase cases[] = {
      {R"({"filled":true})", FillStyle::translucent, TextStyle::plain},
      {R"({"filled":true,"fill":0})", FillStyle::none, TextStyle::plain},
      {R"({"filled":true,"fill":7})", FillStyle::translucent, TextStyle::plain},
      {R"({"fill":"2"})", FillStyle::none, TextStyle::plain},
      {R"({"textStyle":5,"textBackground":2})", FillStyle::none, TextStyle::marker},
      {R"({"textBackground":2})", FillStyle::none, TextStyle::block},
      {R"({"textStyle":42,"textBackground":1})", FillStyle::none, TextStyle::white},
  };
  for (const auto& c : cases) {
    Json json = minimalItemJson();
    json.update(Json::parse(c.extra));
    auto item = AnnotationItem::fromJson(json);
    ASSERT_TRUE(item) << c.extra;
    EXPECT_EQ(item->fill, c.fill) << c.extra;
    EXPECT_EQ(item->textStyle, c.textStyle) << c.extra;
  }
}

TEST(AnnotationItemJson, WritesLegacyKeysForOldStyles) {
  AnnotationItem item(AnnotationTool::rectangle, {}, StrokeSize::medium, {}, {});
  item.fill = FillStyle::translucent;
  EXPECT_EQ(item.toJson().value("filled", false), true);
  EXPECT_FALSE(item.toJson().contains("fill"));
  item.fill = FillStyle::solid;
  EXPECT_EQ(item.toJson()["fill"], 2);
  item.textStyle = TextStyle::white;
  EXPECT_EQ(item.toJson()["textBackground"], 1);
  EXPECT_FALSE(item.toJson().contains("textStyle"));
  item.textStyle = TextStyle::marker;
  EXPECT_EQ(item.toJson()["textStyle"], 5);
  EXPECT_FALSE(item.toJson().contains("textBackground"));
}

TEST(AnnotationItemJson, UnknownStyleIntegersFallBackToDefaults) {
  Json json = minimalItemJson();
  json.update(Json::parse(R"({"arrowStyle":9,"strength":-1,"stepStyle":"x","mosaicShape":1})"));
  auto item = AnnotationItem::fromJson(json);
  ASSERT_TRUE(item);
  EXPECT_EQ(item->arrowStyle, ArrowStyle::tapered);
  EXPECT_EQ(item->strength, RedactionStrength::medium);
  EXPECT_EQ(item->stepStyle, StepStyle::numbers);
  EXPECT_EQ(item->mosaicShape, MosaicShape::rectangle);
}

struct FailureCase {
  const char* patch;  // merged into the minimal item; "-key" removes a key
  AnnotateError::Kind kind;
};

TEST(AnnotationItemJson, RejectsBadItemsWithTheRightError) {
  using K = AnnotateError::Kind;
  const FailureCase cases[] = {
      {R"({"tool":12})", K::decoding},
      {R"({"size":3})", K::decoding},
      {R"({"textBackground":5})", K::decoding},
      {R"({"filled":1})", K::decoding},
      {R"({"curve":"0.5"})", K::decoding},
      {"-text", K::decoding},
      {"-stepNumber", K::decoding},
      {R"({"id":"not-a-uuid"})", K::decoding},
      {R"({"startPoint":[1]})", K::decoding},
      {R"({"color":[1,0,0]})", K::invalidProject},
      {R"({"color":[1,0,"a",1]})", K::invalidProject},
      {R"({"curve":2.0001})", K::invalidProject},
      {R"({"fontSize":7.99})", K::invalidProject},
      {R"({"fontSize":160.5})", K::invalidProject},
      {R"({"stepNumber":-1})", K::invalidProject},
      {R"({"stepNumber":100001})", K::invalidProject},
      {R"({"startPoint":[1000000,0]})", K::invalidProject},
      {R"({"points":[[0,0],[-1000000,1]]})", K::invalidProject},
      {R"({"textWidth":0.5})", K::invalidProject},
      {R"({"highlightHeight":100001})", K::invalidProject},
      {R"({"tool":11})", K::decoding},                       // an image item needs its picture
      {R"({"tool":11,"image":"aGVsbG8="})", K::invalidProject},  // bytes that are no PNG
  };
  for (const auto& c : cases) {
    Json json = minimalItemJson();
    if (c.patch[0] == '-') json.erase(c.patch + 1);
    else json.update(Json::parse(c.patch));
    auto item = AnnotationItem::fromJson(json);
    ASSERT_FALSE(item) << c.patch;
    EXPECT_EQ(item.error().kind, c.kind) << c.patch;
  }
}

TEST(AnnotationItemJson, AcceptsValuesOnTheirBounds) {
  const char* patches[] = {R"({"curve":2})",        R"({"curve":-2})",         R"({"fontSize":8})",
                           R"({"fontSize":160})",   R"({"stepNumber":100000})", R"({"startPoint":[999999.9,-999999.9]})",
                           R"({"color":[1.5,-0.2,0.5,1]})"};
  for (const char* patch : patches) {
    Json json = minimalItemJson();
    json.update(Json::parse(patch));
    EXPECT_TRUE(AnnotationItem::fromJson(json)) << patch;
  }
  Json json = minimalItemJson();
  json["color"] = Json::array({1.5, -0.2, 0.5, 1});
  EXPECT_EQ(AnnotationItem::fromJson(json)->color, (RgbaColor{1, 0, 0.5, 1}));
}

TEST(AnnotationItemJson, TextLimitCountsCharactersNotCodeUnits) {
  Json json = minimalItemJson();
  // 100,000 emoji are 200,000 UTF-16 units but 100,000 characters.
  std::string emoji;
  for (int i = 0; i < 100'000; ++i) emoji += "\xF0\x9F\x98\x80";
  json["text"] = emoji;
  EXPECT_TRUE(AnnotationItem::fromJson(json));
  json["text"] = emoji + "a";
  EXPECT_FALSE(AnnotationItem::fromJson(json));
}

TEST(AnnotationItemJson, PictureOnlyBelongsToImageItems) {
  const QByteArray png = pngBytes(3, 2);
  Json json = minimalItemJson();
  json["image"] = png.toBase64().toStdString();
  auto rectangle = AnnotationItem::fromJson(json);
  ASSERT_TRUE(rectangle);
  EXPECT_FALSE(rectangle->image);
  EXPECT_FALSE(rectangle->toJson().contains("image"));

  json["tool"] = 11;
  auto picture = AnnotationItem::fromJson(json);
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->image, png);
}

TEST(AnnotationBudget, AProjectCannotAddUpUnboundedPoints) {
  // Each item is within its own limit; together they pass the project's budget.
  std::vector<QPointF> points(100'000, QPointF(1, 1));
  AnnotationItem item(AnnotationTool::brush, {}, StrokeSize::small, {}, {}, {.points = points});
  AnnotationBudget budget;
  for (int i = 0; i < 20; ++i) ASSERT_TRUE(budget.add(item));
  auto over = budget.add(item);
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error().kind, AnnotateError::Kind::budgetExceeded);
  EXPECT_FALSE(over.error().message().isEmpty());
}

TEST(AnnotationBudget, DecodingAListStopsAtTheFirstBadItem) {
  Json good = minimalItemJson();
  Json bad = minimalItemJson();
  bad["size"] = 9;
  EXPECT_EQ(decodeAnnotations(Json::array({good, good}))->size(), 2u);
  auto failed = decodeAnnotations(Json::array({good, bad, good}));
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().kind, AnnotateError::Kind::decoding);
  EXPECT_FALSE(decodeAnnotations(Json::object()));
}

TEST(AnnotationItemConstruction, LegacyInputsMapOntoStyles) {
  AnnotationItem filled(AnnotationTool::rectangle, {}, StrokeSize::small, {}, {}, {.filled = true});
  EXPECT_EQ(filled.fill, FillStyle::translucent);
  AnnotationItem given(AnnotationTool::rectangle, {}, StrokeSize::small, {}, {},
                       {.filled = true, .fill = FillStyle::solid});
  EXPECT_EQ(given.fill, FillStyle::solid);
  AnnotationItem boxed(AnnotationTool::text, {}, StrokeSize::small, {}, {}, {.textBackground = TextBackground::block});
  EXPECT_EQ(boxed.textStyle, TextStyle::block);
  EXPECT_EQ(boxed.strength, RedactionStrength::medium);
  EXPECT_NE(boxed.id, filled.id);
}

TEST(AnnotationItemText, StepLabels) {
  struct Case {
    StepStyle style;
    std::int64_t n;
    const char* label;
  };
  const Case cases[] = {{StepStyle::numbers, 12, "12"},  {StepStyle::capitals, 0, "0"},   {StepStyle::capitals, -3, "-3"},
                        {StepStyle::capitals, 1, "A"},   {StepStyle::capitals, 26, "Z"},  {StepStyle::capitals, 27, "AA"},
                        {StepStyle::lowercase, 28, "ab"}, {StepStyle::capitals, 52, "AZ"}, {StepStyle::capitals, 53, "BA"},
                        {StepStyle::capitals, 702, "ZZ"}, {StepStyle::capitals, 703, "AAA"}};
  for (const auto& c : cases) EXPECT_EQ(StepStyles::label(c.style, c.n), QString::fromLatin1(c.label)) << c.n;
}

TEST(AnnotationItemText, LayerTitlesAndToolTips) {
  AnnotationItem text(AnnotationTool::text, {}, StrokeSize::small, {}, {},
                      {.text = QStringLiteral("Hello\nthis is a long sentence indeed")});
  EXPECT_EQ(text.layerTitle(), QStringLiteral("Text “Hello this is a long sen”"));
  AnnotationItem step(AnnotationTool::step, {}, StrokeSize::small, {}, {},
                      {.stepNumber = 3, .stepStyle = StepStyle::capitals});
  EXPECT_EQ(step.layerTitle(), QStringLiteral("Step C"));
  EXPECT_EQ(AnnotationItem(AnnotationTool::brush, {}, StrokeSize::small, {}, {}).layerTitle(), QStringLiteral("Pen"));
  EXPECT_EQ(AnnotationTools::toolTip(AnnotationTool::brush), QStringLiteral("Pen P"));
  EXPECT_EQ(AnnotationTools::toolTip(AnnotationTool::image), QStringLiteral("Image"));
  EXPECT_EQ(title(RedactionStrength::light), QStringLiteral("Light"));
  EXPECT_TRUE(AnnotationTools::usesColor(std::nullopt));
  EXPECT_FALSE(AnnotationTools::usesColor(AnnotationTool::mosaic));
  EXPECT_EQ(AnnotationTools::toolbarOrder().size(), 11u);
  EXPECT_EQ(AnnotationTools::toolbarOrder()[3], AnnotationTool::line);
}

}  // namespace
}  // namespace pictavo
