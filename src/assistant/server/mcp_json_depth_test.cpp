#include "assistant/server/mcp_tool_result.h"

#include <gtest/gtest.h>

#include <string>

namespace pictavo {
namespace {

std::string request(int depth) {
  return R"({"tool":"set_video_edit","arguments":{"edit":{"a":)" + std::string(depth, '[') + std::string(depth, ']') +
         "}}}";
}

// A line of deep brackets is refused as unreadable instead of being copied and written out recursively.
TEST(MCPJSONDepth, ALineNestedBeyondTheLimitReadsAsInvalid) {
  const auto deepest = MCPJSON::parse(request(MCPJSON::maximumDepth - 3));
  ASSERT_TRUE(deepest);
  EXPECT_EQ(MCPJSON::parse(MCPJSON::string(*deepest)), deepest);
  EXPECT_FALSE(MCPJSON::parse(request(MCPJSON::maximumDepth - 2)));
  EXPECT_FALSE(MCPJSON::parse(request(500'000)));
}

}  // namespace
}  // namespace pictavo
