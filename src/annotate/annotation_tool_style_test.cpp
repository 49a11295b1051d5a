#include "annotate/annotation_tool_style.h"

#include "foundation/settings/app_settings.h"
#include "platform/defaults/user_defaults.h"
#include "platform/testing/scratch_user_defaults.h"
#include "platform/testing/hostile_json.h"

#include <gtest/gtest.h>

namespace pictavo {
namespace {

TEST(AnnotationToolStyle, EncodesOnlySetFields) {
  EXPECT_EQ(AnnotationToolStyle{}.toJson().dump(), "{}");
  AnnotationToolStyle strong;
  strong.strength = RedactionStrength::strong;
  EXPECT_EQ(strong.toJson().dump(), R"({"strength":2})");
  AnnotationToolStyle full{QStringLiteral("#12AB34"), StrokeSize::large, 22.5, FillStyle::solid, ArrowStyle::curved,
                           TextStyle::mono, StepStyle::lowercase, MosaicShape::rectangle, SpotlightShape::ellipse,
                           RedactionStrength::light};
  EXPECT_EQ(AnnotationToolStyle::fromJson(full.toJson()), full);
}

TEST(AnnotationToolStyleTable, CleansFieldsAndDropsUnknownTools) {
  const QByteArray stored = R"({"0":{"color":"#a1b2c3","size":2},"1":{"color":"A1B2C3"},"2":{"color":"#abc"},
    "5":{"fontSize":200,"textStyle":3},"12":{"size":1},"x":{"size":1}})";
  const auto table = AnnotationToolStyleTable::decode(stored);
  ASSERT_EQ(table.size(), 4u);
  EXPECT_EQ(table.at(AnnotationTool::rectangle).color, QStringLiteral("#a1b2c3"));
  EXPECT_EQ(table.at(AnnotationTool::ellipse).color, QStringLiteral("A1B2C3"));
  EXPECT_FALSE(table.at(AnnotationTool::arrow).color);
  EXPECT_FALSE(table.at(AnnotationTool::text).fontSize);
  EXPECT_EQ(table.at(AnnotationTool::text).textStyle, TextStyle::outline);
}

TEST(AnnotationToolStyleTable, OneBadStyleEmptiesTheTable) {
  for (const char* stored : {R"({"0":{"size":1},"5":{"textStyle":9}})", R"({"0":{"color":5}})", "not json", "[]"})
    EXPECT_TRUE(AnnotationToolStyleTable::decode(stored).empty()) << stored;
}

// Every reader sees the table as `decode` does: one bad value leaves every tool without a remembered style.
TEST(AnnotationToolStyleTable, EveryToolReadsTheStoredTableAsDecoded) {
  testing::ScratchUserDefaults defaults("tool-styles.json");
  AppSettings settings(defaults);
  defaults.set(UserDefaults::Value(QByteArray(R"({"3":{"fill":1},"5":{"textStyle":9}})")),
               QString::fromLatin1(AnnotationToolStyleTable::settingsKey));
  for (AnnotationTool tool : allCases<AnnotationTool>())
    EXPECT_EQ(AnnotationToolStyleTable::remembered(settings, tool), AnnotationToolStyle{}) << rawValue(tool);

  AnnotationToolStyles styles;
  styles[AnnotationTool::blur].strength = RedactionStrength::strong;
  AnnotationToolStyleTable::write(settings, styles);
  EXPECT_EQ(AnnotationToolStyleTable::remembered(settings, AnnotationTool::blur).strength, RedactionStrength::strong);
  AnnotationToolStyleTable::write(settings, {});
  EXPECT_FALSE(defaults.value(QString::fromLatin1(AnnotationToolStyleTable::settingsKey)));
}

TEST(AnnotationToolStyleTable, RoundTripAndGlobalChoices) {
  AnnotationToolStyles table;
  table[AnnotationTool::text].fontSize = 30;
  table[AnnotationTool::text].size = StrokeSize::small;
  table[AnnotationTool::text].color = QStringLiteral("#FF0000");
  table[AnnotationTool::blur].strength = RedactionStrength::strong;
  auto encoded = AnnotationToolStyleTable::encode(table);
  ASSERT_TRUE(encoded);
  EXPECT_EQ(AnnotationToolStyleTable::decode(*encoded), table);
  EXPECT_FALSE(AnnotationToolStyleTable::encode({}));

  AnnotationToolStyleTable::clearSizes(table);
  EXPECT_FALSE(table[AnnotationTool::text].size);
  EXPECT_FALSE(table[AnnotationTool::text].fontSize);
  EXPECT_TRUE(table[AnnotationTool::text].color);
  AnnotationToolStyleTable::clearColors(table);
  EXPECT_FALSE(table[AnnotationTool::text].color);
  EXPECT_EQ(table[AnnotationTool::blur].strength, RedactionStrength::strong);
}

// Unknown tools are dropped, but a table that size was never written by Pictavo: it is refused whole.
TEST(AnnotationToolStyleTable, TablesPastTheirLimitsAreRefused) {
  using namespace testsupport;
  const std::string good = R"({"0":{"color":"#a1b2c3","size":2}})";
  std::string manyTools = "{";
  for (int tool = 100; tool < 30'100; ++tool) manyTools += "\"" + std::to_string(tool) + "\":{},";
  manyTools += R"("0":{"size":2}})";
  const struct {
    const char* name;
    std::string stored;
    bool accepted;
  } rows[] = {
      {"good", good, true},
      {"nested 100,000 deep", withMember(good, "99", nestedJson(100'000)), false},
      {"huge array", withMember(good, "99", arrayJson(5'000'000)), false},
      {"values past the count", manyTools, false},
  };
  for (const auto& row : rows)
    EXPECT_EQ(AnnotationToolStyleTable::decode(QByteArray::fromStdString(row.stored)).empty(), !row.accepted)
        << row.name;
}

}  // namespace
}  // namespace pictavo
