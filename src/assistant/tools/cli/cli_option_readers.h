#pragma once

#include "assistant/tools/cli/cli_scanner.h"

namespace pictavo::PictavoCLI {

using Values = std::map<std::string, std::string>;

// Value options that choose a target: display, app, title, id, rect.
const Names& targetOptions();
// Value options of image output: output, format.
const Names& outputOptions();

// The absolute, lexically standardised path (a leading ~ or ~user expanded); the file system is not asked.
std::string resolvePath(const std::string& path, const std::string& currentDirectory);
// "include_image" false always, then "format" and "output_path" from --format and -o.
std::expected<void, UsageError> outputArguments(const Values& values, MCPValue& into,
                                                const std::string& currentDirectory, const std::string& command);
// "app", "title" and "window_id", each when given.
std::expected<MCPValue, UsageError> windowArguments(const Values& values, const std::string& command, bool required);
// "target" and the options of that target: screen, window or region.
std::expected<MCPValue, UsageError> targetArguments(const std::string& target, const Values& values,
                                                    const std::string& command);

}  // namespace pictavo::PictavoCLI
