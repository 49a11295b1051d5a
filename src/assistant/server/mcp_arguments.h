#pragma once

// The readers every tool's argument check shares. They throw MCPArgumentError, which only
// MCPToolCall::make catches: the first failure ends the call.

#include "assistant/server/mcp_tool_call.h"
#include "assistant/server/mcp_tools.h"

namespace pictavo::MCPArguments {

std::string quoted(const std::string& name);

// Refuses the first key (in code-point order, null values included) outside `allowed`.
void checkAllowed(const MCPValue& arguments, const MCPTools::NameSet& allowed);
// Present and not null.
bool isPresent(const std::string& key, const MCPValue& arguments);
std::optional<std::string> string(const std::string& key, const MCPValue& arguments);
std::optional<bool> boolean(const std::string& key, const MCPValue& arguments);
std::optional<std::int64_t> wholeNumber(const std::string& key, const MCPValue& arguments, std::int64_t min,
                                        std::int64_t max);
std::optional<QUuid> captureID(const MCPValue& arguments);
// "capture_id", refused with the capture-id-required message when absent.
QUuid requiredCaptureID(const MCPValue& arguments);
std::optional<std::string> outputPath(const MCPValue& arguments);
MCPOutput output(const MCPValue& arguments);
std::optional<MCPTarget> windowTarget(const MCPValue& arguments, bool required);
std::optional<MCPTarget> target(const MCPValue& arguments);
std::optional<MCPImageSource> imageSource(const MCPValue& arguments, bool allowTarget);
MCPImageSource requiredImageSource(const MCPValue& arguments, bool allowTarget);

// White space and line breaks removed from both ends.
std::string trimmed(const std::string& text);
std::string lowercased(const std::string& text);

}  // namespace pictavo::MCPArguments
