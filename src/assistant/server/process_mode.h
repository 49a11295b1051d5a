#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace pictavo {

// The executable plays four roles, chosen from the command line before anything else exists.
enum class ProcessRole { assistantHelper, recognitionHelper, commandLine, application };

struct ProcessChoice {
  ProcessRole role = ProcessRole::application;
  // For the command line: the command's own arguments.
  std::vector<std::string> commandArguments;

  bool operator==(const ProcessChoice&) const = default;
};

// What runs each helper or command role; each returns the process's exit status.
struct ProcessRoles {
  std::function<int()> assistantHelper;
  std::function<int()> recognitionHelper;
  std::function<int(const std::vector<std::string>& commandArguments)> commandLine;
};

namespace ProcessMode {

// `arguments` is the process's argument list, element 0 being the path the executable was started by.
// Only element 1 is compared, exactly; the command line is also chosen by an executable named "pictavo".
ProcessChoice choose(const std::vector<std::string>& arguments);

// Runs a helper or command role to completion and returns its exit status; returns nothing when the
// menu-bar application is to start.
std::optional<int> run(const std::vector<std::string>& arguments, const ProcessRoles& roles);

}  // namespace ProcessMode
}  // namespace pictavo
