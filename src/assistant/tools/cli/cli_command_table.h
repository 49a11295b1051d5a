#pragma once

#include "assistant/tools/cli/cli_parsed.h"

namespace pictavo::PictavoCLI {

// The words after the program name into a tool call or a local answer; usage errors become their message on
// standard error, a hint line and status 2. Never talks to the application.
Parsed parse(const Words& arguments, const std::string& currentDirectory);
Parsing parseCommand(const Words& arguments, const std::string& currentDirectory);

}  // namespace pictavo::PictavoCLI
