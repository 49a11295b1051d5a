#pragma once

#include "platform/files/file_ops.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pictavo {

// Where the application keeps its files. Each call reads the environment again, so tests that point HOME and
// the XDG folders elsewhere are honoured.
namespace AppPaths {

inline constexpr std::string_view folderName = "Orbeni";

std::filesystem::path home();
std::filesystem::path configFolder();       // $XDG_CONFIG_HOME/Orbeni
std::filesystem::path applicationSupport(); // $XDG_DATA_HOME/Orbeni
std::filesystem::path caches();             // $XDG_CACHE_HOME/Orbeni
std::filesystem::path runtimeFolder();      // $XDG_RUNTIME_DIR/Orbeni, or Application Support when unset
std::filesystem::path pictures();
std::filesystem::path movies();

// The variables the folders above are found from, as this process has them: HOME, XDG_CONFIG_HOME,
// XDG_DATA_HOME, XDG_CACHE_HOME and XDG_RUNTIME_DIR, each only when set to an absolute path. Another process
// given them finds the same folders, the assistant socket in the runtime folder among them.
std::vector<std::pair<std::string, std::string>> folderEnvironment();
// XDG_RUNTIME_DIR is not set: the runtime folder is Application Support.
bool runtimeFolderIsFallback();

// Creates `folder` and its parents with mode 0700 when missing, and checks that the final folder is a real
// folder owned by this user (no link) before anyone writes into it.
PosixResult<> ensurePrivateFolder(const std::filesystem::path& folder);

// A configuration file of this build: `name` beside the executable, else in ../share/pictavo; nothing when
// neither exists (or before the application object).
std::optional<std::filesystem::path> configurationFile(std::string_view name);
// A configuration file holds a few addresses; anything larger is not one.
inline constexpr std::size_t configurationFileLimit = 64u << 10;
// The text member `key` of that file's top-level JSON object; nothing when any of them is missing.
std::optional<std::string> configuredText(std::string_view name, std::string_view key);

enum class TemporarySize { small, large };

// A new private temporary folder whose last path component is `name` ("Orbeni-Exports", ...): small files
// under the runtime folder, large ones under the caches folder, never in the shared /tmp.
PosixResult<std::filesystem::path> makeTemporaryFolder(std::string_view name,
                                                       TemporarySize size = TemporarySize::small);

}  // namespace AppPaths
}  // namespace pictavo
