#pragma once

#include <string>
#include <string_view>

namespace pictavo::PictavoCLI {

// A tool's answer, written for an assistant ("Call list_displays.", "Ask the user to open…"), in the words of
// the command the person at the terminal runs ("Run pictavo displays.", "Open…").
std::string commandWords(std::string_view assistantText);

}  // namespace pictavo::PictavoCLI
