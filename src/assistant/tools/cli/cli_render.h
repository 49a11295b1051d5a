#pragma once

#include "assistant/server/mcp_tool_result.h"
#include "assistant/tools/cli/cli_rendered.h"

namespace pictavo::PictavoCLI {

// A tool result as the command prints it: error results on standard error with their kind's status, answers
// as lines for people and scripts, or the result's JSON text unchanged with --json.
Rendered render(const MCPToolResult& result, const std::string& tool, bool json);

// One line each, without a line feed; fields joined by tabs.
std::string captureRow(const MCPValue& capture);
std::string displayRow(const MCPValue& display);
std::string windowRow(const MCPValue& window);
std::string phoneRow(const MCPValue& phone);
// width x height at x,y, each with %g, "?" for a missing number.
std::string frameText(const MCPValue& frame);

}  // namespace pictavo::PictavoCLI
