#pragma once

#include "assistant/tools/cli/cli_option_readers.h"
#include "assistant/tools/cli/cli_parsed.h"

namespace pictavo::PictavoCLI {

// The help answer for a command word: its usage text, or the general help when it has none.
Parsed helpAnswer(std::string_view command);
// For commands whose first word says what to do: when there is no such word (none, or an option first), the
// help answer when any word is exactly "--help" or "-h", else the refusal; nothing when there is one.
std::optional<Parsing> withoutSubject(const Words& words, const std::string& command, const std::string& refusal);

// Commands that read their own words (the words after the command word).
Parsing parseCapture(const Words& words, const std::string& currentDirectory);
Parsing parseImageCommand(const std::string& command, const Words& words, const std::string& currentDirectory);
Parsing parseRecord(const Words& words, const std::string& currentDirectory);
Parsing parseVersion(const std::string& command, const Words& words);

// "file_path" (absolute) or "capture_id" from one positional word or --capture.
std::expected<MCPValue, UsageError> imageSource(const Values& values, const Words& positionals,
                                                const std::string& currentDirectory, const std::string& command);

// The tool arguments of commands whose words the command table scans.
struct ScannedCommand {
  const Scanned& scanned;
  const std::string& currentDirectory;
  const std::string& command;
};
std::expected<MCPValue, UsageError> scrollArguments(const ScannedCommand& input);
std::expected<MCPValue, UsageError> pinArguments(const ScannedCommand& input);
std::expected<MCPValue, UsageError> editArguments(const ScannedCommand& input);
std::expected<MCPValue, UsageError> copyArguments(const ScannedCommand& input);
std::expected<MCPValue, UsageError> historyArguments(const ScannedCommand& input);
std::expected<MCPValue, UsageError> windowsArguments(const ScannedCommand& input);
std::expected<MCPValue, UsageError> openArguments(const ScannedCommand& input);
// displays and phones: no positional words, no arguments.
std::expected<MCPValue, UsageError> noArguments(const ScannedCommand& input);

}  // namespace pictavo::PictavoCLI
