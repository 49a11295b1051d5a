#include "assistant/tools/cli/cli_scanner.h"

#include <gtest/gtest.h>

namespace pictavo::PictavoCLI {
namespace {

const Names scanFlags = {"json", "clipboard"};
const Names scanValues = {"output", "delay", "limit"};

std::expected<Scanned, UsageError> scanWords(const Words& words) {
  return scan(words, scanFlags, scanValues, "capture");
}

TEST(PictavoCLIScanTest, SplitsWordsIntoFlagsValuesPositionalsAndHelp) {
  struct Case {
    Words words;
    Scanned expected;
  };
  const std::vector<Case> cases = {
      {{}, {}},
      {{"--output="}, {.values = {{"output", ""}}}},
      {{"--output", "--json"}, {.values = {{"output", "--json"}}}},
      {{"-o=shot.png"}, {.values = {{"output", "shot.png"}}}},
      {{"-o", "a.png", "--output", "b.png"}, {.values = {{"output", "b.png"}}}},
      {{"--delay", "-3"}, {.values = {{"delay", "-3"}}}},
      {{"-3", "-", "-0.5", "-1e3", "-inf", "-0x1p3"}, {.positionals = {"-3", "-", "-0.5", "-1e3", "-inf", "-0x1p3"}}},
      {{"--", "--json", "-o"}, {.positionals = {"--json", "-o"}}},
      {{"-json", "--json", "--clipboard"}, {.flags = {"json", "clipboard"}}},
      {{"-n", "5", "a", "b"}, {.values = {{"limit", "5"}}, .positionals = {"a", "b"}}},
      {{"--help=yes", "-h", "-help"}, {.help = true}},
      {{"x", "--help"}, {.positionals = {"x"}, .help = true}},
  };
  for (const Case& c : cases) {
    const auto scanned = scanWords(c.words);
    ASSERT_TRUE(scanned.has_value()) << testing::PrintToString(c.words) << ": " << scanned.error().message;
    EXPECT_EQ(*scanned, c.expected) << testing::PrintToString(c.words);
  }
}

TEST(PictavoCLIScanTest, TheFirstWordItCannotAcceptEndsTheScan) {
  struct Case {
    Words words;
    std::string message;
  };
  const std::vector<Case> cases = {
      {{"--clipboard="}, "--clipboard doesn't take a value."},
      {{"--json=1"}, "--json doesn't take a value."},
      {{"-o"}, "--output needs a value."},
      {{"a", "--delay"}, "--delay needs a value."},
      {{"--bogus=1"}, "Unknown option --bogus=1."},
      {{"-x"}, "Unknown option -x."},
      // --o is the long name "o", which no command takes; only a single dash reads the short names.
      {{"--o", "a.png"}, "Unknown option --o."},
      // Help does not hide a word the command does not take.
      {{"--help", "--cursor"}, "Unknown option --cursor."},
  };
  for (const Case& c : cases) {
    const auto scanned = scanWords(c.words);
    ASSERT_FALSE(scanned.has_value()) << testing::PrintToString(c.words);
    EXPECT_EQ(scanned.error(), (UsageError{c.message, "capture"})) << testing::PrintToString(c.words);
  }
}

TEST(PictavoCLIScanTest, ExtraPositionalsAreRefusedByTheFirstOne) {
  EXPECT_TRUE(rejectExtraArguments({}, "history").has_value());
  EXPECT_EQ(rejectExtraArguments({"extra", "more"}, "history").error(),
            (UsageError{"Unexpected argument \"extra\".", "history"}));
}

TEST(PictavoCLIScanTest, WholeNumbersAreASignAndDigitsThatFitSixtyFourBits) {
  struct Case {
    std::string text;
    std::optional<std::int64_t> value;
  };
  const std::vector<Case> cases = {
      {"7", 7},
      {"+7", 7},
      {"-7", -7},
      {"007", 7},
      {"9223372036854775807", INT64_MAX},
      {"-9223372036854775808", INT64_MIN},
      {"9223372036854775808", std::nullopt},
      {"7.0", std::nullopt},
      {" 7", std::nullopt},
      {"7 ", std::nullopt},
      {"", std::nullopt},
      {"-", std::nullopt},
      {"+-7", std::nullopt},
      {"1e3", std::nullopt},
      {"٣", std::nullopt},
  };
  for (const Case& c : cases) {
    MCPValue into = MCPValue::object();
    const auto read = wholeNumber({{"limit", c.text}}, "limit", into, "limit_key", "history");
    if (c.value) {
      ASSERT_TRUE(read.has_value()) << c.text;
      EXPECT_EQ(into, (MCPValue{{"limit_key", *c.value}})) << c.text;
    } else {
      ASSERT_FALSE(read.has_value()) << c.text;
      EXPECT_EQ(read.error(), (UsageError{"--limit needs a whole number, not \"" + c.text + "\".", "history"}));
      EXPECT_TRUE(into.empty());
    }
  }
}

TEST(PictavoCLIScanTest, AnAbsentWholeNumberOptionAddsNothing) {
  MCPValue into = MCPValue::object();
  EXPECT_TRUE(wholeNumber({{"other", "x"}}, "limit", into, "limit", "history").has_value());
  EXPECT_TRUE(into.empty());
}

}  // namespace
}  // namespace pictavo::PictavoCLI
