#include "assistant/server/mcp_tools.h"

#include "platform/files/file_ops.h"
#include "platform/testing/source_path.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace pictavo {
namespace {

std::filesystem::path toolsTestData() { return testsupport::sourceFolder(__FILE__) / "testdata"; }

// The answer assistants read: any change to a name, text, range or default shows up here.
TEST(MCPToolsTest, ToolsListMatchesTheGoldenFile) {
  const auto golden = FileOps::readFile(toolsTestData() / "tools_list.json");
  ASSERT_TRUE(golden);
  const MCPValue result{{"tools", MCPTools::catalog()}};
  EXPECT_EQ(result.dump(2, ' ', false) + "\n", *golden);
  // The wire form: compact, with integers written as integers.
  EXPECT_EQ(MCPJSON::string(result), MCPJSON::string(*MCPJSON::parse(*golden)));
  EXPECT_EQ(MCPJSON::string(result).find(".0"), std::string::npos);
}

TEST(MCPToolsTest, NameSetsFollowTheCatalogue) {
  EXPECT_EQ(MCPTools::listedNames().size(), 20u);
  EXPECT_FALSE(MCPTools::listedNames().contains("open_window"));
  for (const MCPValue& tool : MCPTools::catalog()) {
    const MCPValue& schema = tool["inputSchema"];
    EXPECT_EQ(tool["annotations"]["title"], tool["title"]);
    // A tool without required arguments has no "required" member at all.
    if (schema.contains("required")) { EXPECT_FALSE(schema["required"].empty()) << tool["name"]; }
    for (auto property = schema["properties"].begin(); property != schema["properties"].end(); ++property) {
      EXPECT_FALSE(MCPTools::outputOptionNames().contains(property.key())) << tool["name"];
    }
  }
}

TEST(MCPToolsTest, MergedKeepsEveryMemberAndObjectSchemaLeavesOutAnEmptyRequiredList) {
  EXPECT_EQ(MCPTools::merged({{{"a", 1}}, {{"b", 2}}}), (MCPValue{{"a", 1}, {"b", 2}}));
  EXPECT_EQ(MCPTools::objectSchema(MCPValue::object()),
            (MCPValue{{"type", "object"}, {"properties", MCPValue::object()}, {"additionalProperties", false}}));
  EXPECT_EQ(MCPTools::objectSchema(MCPValue::object(), {"x"})["required"], MCPValue::array({"x"}));
}

}  // namespace
}  // namespace pictavo
