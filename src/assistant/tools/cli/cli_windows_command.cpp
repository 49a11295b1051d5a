// `pictavo windows`, `pictavo displays` and `pictavo phones`: lists that take at most a filter.
#include "assistant/tools/cli/cli_commands.h"

namespace pictavo::PictavoCLI {

std::expected<MCPValue, UsageError> noArguments(const ScannedCommand& input) {
  if (auto extra = rejectExtraArguments(input.scanned.positionals, input.command); !extra)
    return std::unexpected(extra.error());
  return MCPValue::object();
}

std::expected<MCPValue, UsageError> windowsArguments(const ScannedCommand& input) {
  std::expected<MCPValue, UsageError> arguments = noArguments(input);
  if (!arguments) return arguments;
  if (const auto app = input.scanned.values.find("app"); app != input.scanned.values.end())
    (*arguments)["app"] = app->second;
  return arguments;
}

}  // namespace pictavo::PictavoCLI
