#pragma once

// Where phone pictures and movies wait before they are filed: one private folder per run (mode 0700, a fresh
// name under the caches folder), never a shared or guessable place another account could read or fill.

#include <QString>

#include <expected>
#include <filesystem>

namespace pictavo::PhoneTemporaryFiles {

inline constexpr std::string_view folderName = "Pictavo Phone";

// A new, unused path in the folder, ending in `extension` (".mp4", ".png"); the folder is made on first use,
// and again when it went away. Folders left by earlier runs are removed then. Any thread.
std::expected<std::filesystem::path, QString> newFile(std::string_view extension);

}  // namespace pictavo::PhoneTemporaryFiles
