#pragma once

#include <string_view>

namespace pictavo::InstalledText {

// The texts installed with Pictavo that Settings › General opens.
inline constexpr std::string_view privacyPolicy = "privacy-policy.txt";
inline constexpr std::string_view licenses = "open-source-licenses.txt";

// Opens the installed text `name` (found as configuration files are) in the desktop's default application.
// Nothing opens when it is missing, and the log names where it was looked for.
bool open(std::string_view name);

}  // namespace pictavo::InstalledText
