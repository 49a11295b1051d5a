#include "platform/json/json_depth.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace pictavo {
namespace {

std::string nested(int depth, char open = '[', char close = ']') {
  return std::string(depth, open) + std::string(depth, close);
}

TEST(JsonDepth, CountsOnlyBracketsOutsideTexts) {
  struct Case {
    std::string text;
    bool within;  // of 3
  };
  const Case cases[] = {
      {nested(3), true},
      {nested(4), false},
      {R"({"a":{"b":[1]}})", true},
      {R"({"a":{"b":[{}]}})", false},
      {R"([[["[[[[", "\"[[[[", "\\"]]])", true},  // brackets in texts, escaped quotes, a closing backslash
      {R"([1],[2],[3],[4])", true},                 // siblings do not add up
      {"", true},
  };
  for (const Case& c : cases) EXPECT_EQ(json::nestsWithin(c.text, 3), c.within) << c.text;
  EXPECT_FALSE(json::nestsWithin(nested(500'000), 64));
  EXPECT_FALSE(json::nestsWithin(R"({"a": {"b": {"c": {"d": 1}}}})", 3));
}

TEST(JsonDepth, SplitsAnObjectIntoItsMembersAsTheyStand) {
  using Members = std::vector<std::pair<std::string, std::string_view>>;
  struct Case {
    std::string text;
    std::optional<Members> members;
  };
  const Case cases[] = {
      {" { } ", Members{}},
      {R"({"a":1,"b":"x"})", Members{{"a", "1"}, {"b", R"("x")"}}},
      {"{ \"a\" :\n [1, {\"c\": [2]}] \t, \"b\" : null }", Members{{"a", R"([1, {"c": [2]}])"}, {"b", "null"}}},
      {R"({"k\"e\u0079": "},{\"", "n": {}})", Members{{"k\"ey", R"("},{\"")"}, {"n", "{}"}}},
      {R"({"a":1,"a":2})", Members{{"a", "1"}, {"a", "2"}}},
      {R"([{"a":1}])", std::nullopt},
      {R"("{")", std::nullopt},
      // The grammar alone: numbers beyond a double and halves of surrogate pairs are split off as they stand.
      {R"({"a":1e400,"b":"\ud800"})", Members{{"a", "1e400"}, {"b", R"("\ud800")"}}},
      {R"({"a":[1e400 ,"\udc00x"], "b" : -2E+999 })", Members{{"a", R"([1e400 ,"\udc00x"])"}, {"b", "-2E+999"}}},
      {R"({"a":1,})", std::nullopt},
      {R"({"a":"\q"})", std::nullopt},
      {R"({"a":"\ud83d\ude00\q"})", std::nullopt},
      {R"({"a":1e400)", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(json::objectMembers(c.text), c.members) << c.text;
  const std::string deep = R"({"d":)" + nested(200'000) + "}";
  EXPECT_EQ(json::objectMembers(deep), (Members{{"d", std::string_view(deep).substr(5, 400'000)}}));
  std::string many = "{";
  for (int i = 0; i <= json::maximumStandIns; ++i) many += R"("n)" + std::to_string(i) + R"(":1e400,)";
  EXPECT_EQ(json::objectMembers(many + R"("z":0})"), std::nullopt) << "past the stand-ins it does not read";
}

}  // namespace
}  // namespace pictavo
