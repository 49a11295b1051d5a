// `pictavo ocr` and `pictavo qr`: one reader, two tools, over a fresh capture, a file or a capture.
#include "assistant/tools/cli/cli_commands.h"

#include <sys/stat.h>

namespace pictavo::PictavoCLI {

namespace {

bool isTargetWord(const std::string& word) { return word == "screen" || word == "window" || word == "region"; }

// Links are followed, so a dangling link is no file.
bool somethingExistsAt(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0;
}

}  // namespace

std::expected<MCPValue, UsageError> imageSource(const Values& values, const Words& positionals,
                                                const std::string& currentDirectory, const std::string& command) {
  if (positionals.size() >= 2) return std::unexpected(UsageError{"Give one file.", command});
  MCPValue arguments = MCPValue::object();
  if (positionals.size() == 1) arguments["file_path"] = resolvePath(positionals.front(), currentDirectory);
  if (const auto capture = values.find("capture"); capture != values.end()) arguments["capture_id"] = capture->second;
  if (arguments.empty()) return std::unexpected(UsageError{"Give a file or --capture ID.", command});
  if (arguments.size() == 2) return std::unexpected(UsageError{"Give a file or --capture ID, not both.", command});
  return arguments;
}

Parsing parseImageCommand(const std::string& command, const Words& words, const std::string& currentDirectory) {
  Names valueOptions = targetOptions();
  valueOptions.insert("capture");
  std::expected<Scanned, UsageError> scanned = scan(words, {"json"}, valueOptions, command);
  if (!scanned) return std::unexpected(scanned.error());
  if (scanned->help) return helpAnswer(command);

  const Words& positionals = scanned->positionals;
  std::expected<MCPValue, UsageError> arguments;
  // A file of that name in the current directory wins over the target word.
  if (!positionals.empty() && isTargetWord(positionals.front()) &&
      !somethingExistsAt(resolvePath(positionals.front(), currentDirectory))) {
    if (positionals.size() != 1 || scanned->values.contains("capture"))
      return std::unexpected(UsageError{"Give one of a target, a file and --capture ID.", command});
    arguments = targetArguments(positionals.front(), scanned->values, command);
  } else {
    for (const char* name : {"app", "display", "id", "rect", "title"})
      if (scanned->values.contains(name))
        return std::unexpected(
            UsageError{"--" + std::string(name) + " needs a target: screen, window or region.", command});
    arguments = imageSource(scanned->values, positionals, currentDirectory, command);
  }
  if (!arguments) return std::unexpected(arguments.error());

  const bool json = scanned->flags.contains("json");
  if (command == "ocr" && json) (*arguments)["include_boxes"] = true;
  return Parsed::call({command, command == "ocr" ? "recognize_text" : "read_qr_codes", std::move(*arguments), json});
}

}  // namespace pictavo::PictavoCLI
