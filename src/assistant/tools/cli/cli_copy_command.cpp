// `pictavo copy ID`: a capture copied to the clipboard.
#include "assistant/tools/cli/cli_commands.h"

namespace pictavo::PictavoCLI {

std::expected<MCPValue, UsageError> copyArguments(const ScannedCommand& input) {
  if (input.scanned.positionals.size() != 1)
    return std::unexpected(UsageError{"Give the capture id to copy.", input.command});
  // The identifier's form is the tool's to judge.
  return MCPValue{{"capture_id", input.scanned.positionals.front()}};
}

}  // namespace pictavo::PictavoCLI
