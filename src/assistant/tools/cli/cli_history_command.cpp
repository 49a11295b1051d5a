// `pictavo history`: recent captures, optionally filtered.
#include "assistant/tools/cli/cli_commands.h"

namespace pictavo::PictavoCLI {

std::expected<MCPValue, UsageError> historyArguments(const ScannedCommand& input) {
  if (auto extra = rejectExtraArguments(input.scanned.positionals, input.command); !extra)
    return std::unexpected(extra.error());
  MCPValue arguments = MCPValue::object();
  // The range (1 to 100) is the tool's to judge.
  if (auto read = wholeNumber(input.scanned.values, "limit", arguments, "limit", input.command); !read)
    return std::unexpected(read.error());
  if (const auto query = input.scanned.values.find("query"); query != input.scanned.values.end())
    arguments["query"] = query->second;
  return arguments;
}

}  // namespace pictavo::PictavoCLI
