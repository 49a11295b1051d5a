#pragma once

#include "assistant/tools/cli/cli_scanner.h"

namespace pictavo::PictavoCLI {

// The refusal of a --set file that is no regular file or too large, or holds no JSON object.
extern const std::string editFileRefusal;
// The refusal of a --set file nested deeper than largestEditFileDepth.
extern const std::string editFileDepthRefusal;
inline constexpr std::size_t largestEditFile = 1000000;
inline constexpr int largestEditFileDepth = MCPJSON::maximumDepth - 2;

// The JSON object in the regular file at `path` (absolute), read to at most largestEditFile bytes even while
// the file grows. File-system and JSON errors come back as FileError with their own description.
std::expected<MCPValue, ParseError> readEditFile(const std::string& path, const std::string& command);

}  // namespace pictavo::PictavoCLI
