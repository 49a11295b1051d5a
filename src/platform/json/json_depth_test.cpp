#include "platform/json/json_depth.h"

#include <gtest/gtest.h>

#include <string>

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
  EXPECT_FALSE(json::nestsWithin(nested(500'000, '{', '}'), 64));
}

}  // namespace
}  // namespace pictavo
