// `pictavo edit`: an image file or a capture, opened in the editor.
#include "assistant/tools/cli/cli_commands.h"

namespace pictavo::PictavoCLI {

std::expected<MCPValue, UsageError> editArguments(const ScannedCommand& input) {
  return imageSource(input.scanned.values, input.scanned.positionals, input.currentDirectory, input.command);
}

}  // namespace pictavo::PictavoCLI
