// `pictavo scroll`: a scrolling capture of the window named, or of the one under the pointer.
#include "assistant/tools/cli/cli_commands.h"

namespace pictavo::PictavoCLI {

std::expected<MCPValue, UsageError> scrollArguments(const ScannedCommand& input) {
  if (auto extra = rejectExtraArguments(input.scanned.positionals, input.command); !extra)
    return std::unexpected(extra.error());
  std::expected<MCPValue, UsageError> arguments = windowArguments(input.scanned.values, input.command, false);
  if (!arguments) return arguments;
  if (auto read = wholeNumber(input.scanned.values, "max-seconds", *arguments, "max_seconds", input.command); !read)
    return std::unexpected(read.error());
  if (auto read = outputArguments(input.scanned.values, *arguments, input.currentDirectory, input.command); !read)
    return std::unexpected(read.error());
  return arguments;
}

}  // namespace pictavo::PictavoCLI
