#include "assistant/server/process_mode.h"

#include <cstdio>
#include <filesystem>

namespace pictavo::ProcessMode {
namespace {

int unavailable(const char* role) {
  std::fprintf(stderr, "Pictavo: the %s is not part of this build yet.\n", role);
  return 1;
}

}  // namespace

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

std::optional<int> run(const std::vector<std::string>& arguments) {
  const ProcessChoice choice = choose(arguments);
  switch (choice.role) {
    case ProcessRole::assistantHelper:
      return unavailable("assistant helper (--mcp)");
    case ProcessRole::recognitionHelper:
      return unavailable("text-recognition helper (--recognize)");
    case ProcessRole::commandLine:
      return unavailable("pictavo command");
    case ProcessRole::application:
      return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace pictavo::ProcessMode
