// `pictavo open [home|history|settings]`: one of the application's windows.
#include "assistant/tools/cli/cli_commands.h"

namespace pictavo::PictavoCLI {

std::expected<MCPValue, UsageError> openArguments(const ScannedCommand& input) {
  const Words& positionals = input.scanned.positionals;
  if (positionals.size() >= 2)
    return std::unexpected(UsageError{"Give one page: home, history or settings.", input.command});
  const std::string page = positionals.empty() ? "home" : positionals.front();
  if (page != "home" && page != "history" && page != "settings")
    return std::unexpected(
        UsageError{"There's no page \"" + page + "\"; use home, history or settings.", input.command});
  return MCPValue{{"page", page}};
}

}  // namespace pictavo::PictavoCLI
