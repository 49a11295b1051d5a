#include "assistant/server/process_mode.h"

#include <filesystem>

namespace pictavo::ProcessMode {

ProcessChoice choose(const std::vector<std::string>& arguments) {
  if (arguments.size() >= 2) {
    const std::string& first = arguments[1];
    if (first == "--mcp") return {ProcessRole::assistantHelper, {}};
    if (first == "--recognize") return {ProcessRole::recognitionHelper, {}};
    if (first == "--cli") return {ProcessRole::commandLine, {arguments.begin() + 2, arguments.end()}};
  }
  if (!arguments.empty() && std::filesystem::path(arguments[0]).filename() == "pictavo")
    return {ProcessRole::commandLine, {arguments.begin() + 1, arguments.end()}};
  return {ProcessRole::application, {}};
}

std::optional<int> run(const std::vector<std::string>& arguments, const ProcessRoles& roles) {
  const ProcessChoice choice = choose(arguments);
  switch (choice.role) {
    case ProcessRole::assistantHelper:
      return roles.assistantHelper();
    case ProcessRole::recognitionHelper:
      return roles.recognitionHelper();
    case ProcessRole::commandLine:
      return roles.commandLine(choice.commandArguments);
    case ProcessRole::application:
      return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace pictavo::ProcessMode
