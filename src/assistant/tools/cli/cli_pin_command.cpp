// `pictavo pin`: an image file, a capture or the clipboard's image, pinned on screen.
#include "assistant/tools/cli/cli_commands.h"

namespace pictavo::PictavoCLI {

std::expected<MCPValue, UsageError> pinArguments(const ScannedCommand& input) {
  const Scanned& scanned = input.scanned;
  MCPValue arguments = MCPValue::object();
  if (scanned.positionals.size() >= 2) return std::unexpected(UsageError{"Give one file.", input.command});
  if (scanned.positionals.size() == 1)
    arguments["file_path"] = resolvePath(scanned.positionals.front(), input.currentDirectory);
  if (const auto capture = scanned.values.find("capture"); capture != scanned.values.end())
    arguments["capture_id"] = capture->second;
  if (arguments.size() == 2)
    return std::unexpected(UsageError{"Give a file or --capture ID, not both.", input.command});
  if (scanned.flags.contains("clipboard")) arguments["clipboard"] = true;
  if (arguments.size() != 1)
    return std::unexpected(UsageError{"Give one of FILE, --capture ID and --clipboard.", input.command});
  return arguments;
}

}  // namespace pictavo::PictavoCLI
