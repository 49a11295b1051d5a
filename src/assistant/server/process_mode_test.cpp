#include "assistant/server/process_mode.h"

#include <gtest/gtest.h>

namespace pictavo {
namespace {

using Args = std::vector<std::string>;

struct Case {
  Args arguments;
  ProcessRole role;
  Args commandArguments;
};

TEST(ProcessModeTest, ChoosesTheRoleFromTheFirstArgumentThenTheName) {
  const Case cases[] = {
      {{"/opt/Pictavo"}, ProcessRole::application, {}},
      {{}, ProcessRole::application, {}},
      {{"/opt/Pictavo", "--mcp"}, ProcessRole::assistantHelper, {}},
      {{"/opt/Pictavo", "--mcp", "extra", "words"}, ProcessRole::assistantHelper, {}},
      {{"/opt/Pictavo", "--MCP"}, ProcessRole::application, {}},
      {{"/opt/Pictavo", "--recognize"}, ProcessRole::recognitionHelper, {}},
      {{"/opt/Pictavo", "x", "--recognize"}, ProcessRole::application, {}},
      {{"/opt/Pictavo", "--cli"}, ProcessRole::commandLine, {}},
      {{"/opt/Pictavo", "--cli", "capture", "--json"}, ProcessRole::commandLine, {"capture", "--json"}},
      {{"/usr/local/bin/pictavo", "capture"}, ProcessRole::commandLine, {"capture"}},
      {{"pictavo"}, ProcessRole::commandLine, {}},
      // "--mcp" is tested before the executable's name.
      {{"/usr/local/bin/pictavo", "--mcp"}, ProcessRole::assistantHelper, {}},
      {{"/usr/local/bin/pictavo", "--cli", "ocr"}, ProcessRole::commandLine, {"ocr"}},
      // The name test is case-sensitive and exact.
      {{"/opt/Pictavo/Pictavo", "capture"}, ProcessRole::application, {}},
      {{"/opt/pictavo-1", "capture"}, ProcessRole::application, {}},
      {{"/opt/Pictavo", "--autostart"}, ProcessRole::application, {}},
      {{"/opt/Pictavo", "--mcp-launch"}, ProcessRole::application, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    const ProcessChoice choice = ProcessMode::choose(c.arguments);
    EXPECT_EQ(choice.role, c.role);
    EXPECT_EQ(choice.commandArguments, c.commandArguments);
  }
}

TEST(ProcessModeTest, RunsTheChosenRoleAndReturnsItsStatus) {
  std::vector<std::string> ran;
  const ProcessRoles roles{
      .assistantHelper = [&] { ran.push_back("helper"); return 0; },
      .recognitionHelper = [&] { ran.push_back("recognition"); return 7; },
      .commandLine = [&](const Args& arguments) { ran.push_back("cli " + ::testing::PrintToString(arguments)); return 2; },
  };
  EXPECT_EQ(ProcessMode::run({"/opt/Pictavo", "--mcp", "x"}, roles), 0);
  EXPECT_EQ(ProcessMode::run({"/opt/Pictavo", "--recognize"}, roles), 7);
  EXPECT_EQ(ProcessMode::run({"/usr/local/bin/pictavo", "ocr", "--json"}, roles), 2);
  EXPECT_EQ(ProcessMode::run({"/opt/Pictavo", "--mcp-launch"}, roles), std::nullopt);
  EXPECT_EQ(ran, (std::vector<std::string>{"helper", "recognition", "cli { \"ocr\", \"--json\" }"}));
}

TEST(ProcessModeTest, TheApplicationRoleRunsNothingHere) {
  EXPECT_FALSE(ProcessMode::run({"/opt/Pictavo", "--autostart"}, ProcessRoles{}).has_value());
}

}  // namespace
}  // namespace pictavo
