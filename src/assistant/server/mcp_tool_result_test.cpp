#include "assistant/server/mcp_tool_result.h"

#include <gtest/gtest.h>

namespace pictavo {
namespace {

MCPValue resultTestParse(const char* text) { return *MCPJSON::parse(text); }

TEST(MCPToolResultTest, AnErrorAlwaysCarriesAKindAndASuccessNever) {
  EXPECT_EQ(MCPToolResult({}, false, MCPErrorKind::usage).errorKind(), std::nullopt);
  EXPECT_EQ(MCPToolResult({}, true).errorKind(), MCPErrorKind::failed);
  EXPECT_EQ(MCPToolResult::error("x", MCPErrorKind::permission).errorKind(), MCPErrorKind::permission);
}

TEST(MCPToolResultTest, DecodesRelayReplies) {
  struct Case {
    const char* reply;
    bool isError;
    std::optional<MCPErrorKind> kind;
    std::size_t items;
  };
  const Case cases[] = {
      {R"({"content":[],"isError":true})", true, MCPErrorKind::failed, 0},
      {R"({"content":[{"type":"text","text":"a"}],"isError":true,"errorKind":"usage"})", true, MCPErrorKind::usage, 1},
      {R"({"content":[],"isError":1,"errorKind":"disabled"})", true, MCPErrorKind::disabled, 0},
      {R"({"content":[],"isError":true,"errorKind":"Usage"})", true, MCPErrorKind::failed, 0},
      {R"({"content":[],"isError":true,"errorKind":4})", true, MCPErrorKind::failed, 0},
      {R"({"content":[],"isError":"true"})", false, std::nullopt, 0},
      {R"({"content":[],"isError":false,"errorKind":"usage"})", false, std::nullopt, 0},
      {R"({"content":[{"type":"text","text":"a"}]})", false, std::nullopt, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply);
    const MCPToolResult result = MCPToolResult::fromRelayReply(resultTestParse(c.reply));
    EXPECT_EQ(result.isError(), c.isError);
    EXPECT_EQ(result.errorKind(), c.kind);
    EXPECT_EQ(result.content().size(), c.items);
  }
}

TEST(MCPToolResultTest, AReplyOfAnotherShapeIsUnreadable) {
  const std::optional<MCPValue> replies[] = {std::nullopt, resultTestParse(R"({"isError":true})"),
                                             resultTestParse(R"({"content":{}})"), resultTestParse(R"({"content":[1]})"),
                                             resultTestParse("[]"), resultTestParse("\"text\"")};
  for (const auto& reply : replies) {
    const MCPToolResult result = MCPToolResult::fromRelayReply(reply);
    EXPECT_TRUE(result.isError());
    EXPECT_EQ(result.errorKind(), MCPErrorKind::unreachable);
    EXPECT_EQ(result.joinedText(), "Pictavo sent a response that couldn't be read. Try again.");
  }
}

TEST(MCPToolResultTest, RelayObjectRoundTripsAndCallResultHidesTheKind) {
  const MCPToolResult original = MCPToolResult::error("no", MCPErrorKind::cancelled);
  EXPECT_EQ(MCPJSON::string(original.relayObject()),
            R"({"content":[{"text":"no","type":"text"}],"errorKind":"cancelled","isError":true})");
  EXPECT_EQ(MCPJSON::string(original.callResult()), R"({"content":[{"text":"no","type":"text"}],"isError":true})");
  EXPECT_EQ(MCPToolResult::fromRelayReply(original.relayObject()), original);
}

TEST(MCPToolResultTest, JoinedTextSkipsItemsWithoutText) {
  const MCPToolResult result({{{"type", "image"}, {"data", "AA=="}}, {{"type", "text"}, {"text", "one"}},
                              {{"type", "text"}, {"text", "two"}}},
                             false);
  EXPECT_EQ(result.joinedText(), "one\ntwo");
}

TEST(MCPToolResultTest, JsonIsWrittenWithKeysInCodePointOrderAndSlashesAsTheyAre) {
  const MCPValue value = {{"b", 1}, {"a", "x/y"}, {"\xc3\xa9", true}, {"Z", nullptr}};
  EXPECT_EQ(MCPJSON::string(value), "{\"Z\":null,\"a\":\"x/y\",\"b\":1,\"\xc3\xa9\":true}");
  EXPECT_EQ(MCPToolResult::json({{"b", 1}, {"a", "/"}}).joinedText(), "{\n  \"a\": \"/\",\n  \"b\": 1\n}");
  // Invalid UTF-8 cannot be written as JSON.
  EXPECT_EQ(MCPJSON::string(MCPValue{{"a", "\xff"}}), "{}");
  EXPECT_EQ(MCPToolResult::json(MCPValue{{"a", "\xff"}}).joinedText(), "");
}

TEST(MCPToolResultTest, NumbersAreNeverBooleans) {
  EXPECT_EQ(MCPJSON::number(resultTestParse("true")), std::nullopt);
  EXPECT_EQ(MCPJSON::number(resultTestParse("2.5")), 2.5);
  EXPECT_EQ(MCPJSON::number(resultTestParse("\"2\"")), std::nullopt);
  EXPECT_TRUE(MCPJSON::isBool(resultTestParse("false")));
  EXPECT_FALSE(MCPJSON::isBool(resultTestParse("0")));
  EXPECT_EQ(MCPJSON::parse("{"), std::nullopt);
  EXPECT_EQ(MCPJSON::parse("null"), MCPValue(nullptr));
}

TEST(MCPToolResultTest, KindsMapToExitStatusesAndBack) {
  const std::pair<const char*, int> rows[] = {{"usage", 2},       {"permission", 3}, {"disabled", 4},
                                              {"unreachable", 5}, {"cancelled", 1},  {"failed", 1}};
  for (const auto& [raw, status] : rows) {
    const std::optional<MCPErrorKind> kind = mcpErrorKindFromRawValue(raw);
    ASSERT_TRUE(kind) << raw;
    EXPECT_EQ(rawValue(*kind), raw);
    EXPECT_EQ(exitStatus(*kind), status);
  }
  EXPECT_EQ(mcpErrorKindFromRawValue("Failed"), std::nullopt);
  EXPECT_EQ(mcpChannelFromRawValue("cli"), MCPChannel::cli);
  EXPECT_EQ(mcpChannelFromRawValue("MCP"), std::nullopt);
}

}  // namespace
}  // namespace pictavo
