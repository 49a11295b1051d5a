#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pictavo::PictavoCLI {

// The text printed by `pictavo`, `pictavo help`, `--help` and `-h`.
const std::string& generalHelp();
// Each command's usage text, in the order the general help lists them; there is none for "help".
const std::vector<std::pair<std::string, std::string>>& helpTextList();
// An exact, case-sensitive lookup in that list; nothing for an unknown word.
const std::string* helpText(std::string_view command);

}  // namespace pictavo::PictavoCLI
