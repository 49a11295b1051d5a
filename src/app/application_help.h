#pragma once

#include <optional>
#include <string>
#include <vector>

namespace pictavo {

// "Pictavo --help" and "Pictavo --version": answered by the starting process itself, before it looks for a
// display or for a running copy.
namespace ApplicationHelp {

// The text to print when `arguments` (element 0 being the program) ask for the usage or the version; nothing
// otherwise. The usage wins when both are asked for.
std::optional<std::string> answer(const std::vector<std::string>& arguments, const std::string& version);

}  // namespace ApplicationHelp
}  // namespace pictavo
