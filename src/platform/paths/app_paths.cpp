#include "platform/paths/app_paths.h"

#include "platform/files/file_ops.h"
#include "platform/json/json_qt.h"

#include <QCoreApplication>
#include <QStandardPaths>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pictavo::AppPaths {
namespace {

std::filesystem::path fromEnvironment(const char* variable, const std::filesystem::path& fallback) {
  const char* value = std::getenv(variable);
  // The XDG rules ignore relative paths.
  if (value && value[0] == '/') return value;
  return fallback;
}

std::filesystem::path standardLocation(QStandardPaths::StandardLocation location, const char* fallback) {
  const QString path = QStandardPaths::writableLocation(location);
  if (!path.isEmpty() && path != QString::fromStdString(home().string())) return path.toStdString();
  return home() / fallback;
}

}  // namespace

std::filesystem::path home() { return fromEnvironment("HOME", "/"); }

std::filesystem::path configFolder() {
  return fromEnvironment("XDG_CONFIG_HOME", home() / ".config") / folderName;
}

std::filesystem::path applicationSupport() {
  return fromEnvironment("XDG_DATA_HOME", home() / ".local/share") / folderName;
}

std::filesystem::path caches() { return fromEnvironment("XDG_CACHE_HOME", home() / ".cache") / folderName; }

std::filesystem::path runtimeFolder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime && runtime[0] == '/') return std::filesystem::path(runtime) / folderName;
  return applicationSupport();
}

bool runtimeFolderIsFallback() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  return !runtime || runtime[0] != '/';
}

std::vector<std::pair<std::string, std::string>> folderEnvironment() {
  std::vector<std::pair<std::string, std::string>> variables;
  for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
    const char* value = std::getenv(name);
    if (value && value[0] == '/') variables.emplace_back(name, value);
  }
  return variables;
}

std::filesystem::path pictures() { return standardLocation(QStandardPaths::PicturesLocation, "Pictures"); }

std::filesystem::path movies() { return standardLocation(QStandardPaths::MoviesLocation, "Videos"); }

PosixResult<> ensurePrivateFolder(const std::filesystem::path& folder) {
  std::error_code ignored;
  if (!std::filesystem::exists(folder.parent_path(), ignored))
    std::filesystem::create_directories(folder.parent_path(), ignored);
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
    return std::unexpected(PosixError{errno, "mkdir", folder});
  struct stat info {};
  if (::lstat(folder.c_str(), &info) != 0) return std::unexpected(PosixError{errno, "stat", folder});
  if (!S_ISDIR(info.st_mode)) return std::unexpected(PosixError{ENOTDIR, "open", folder});
  if (info.st_uid != ::getuid()) return std::unexpected(PosixError{EPERM, "open", folder});
  return {};
}

PosixResult<std::filesystem::path> makeTemporaryFolder(std::string_view name, TemporarySize size) {
  if (name.empty() || name.find('/') != std::string_view::npos || name == "." || name == "..")
    return std::unexpected(PosixError{EINVAL, "mkdtemp", std::string(name)});
  const std::filesystem::path base = size == TemporarySize::small ? runtimeFolder() : caches();
  if (auto ensured = ensurePrivateFolder(base); !ensured) return std::unexpected(ensured.error());
  std::string pattern = (base / "tmp-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) return std::unexpected(PosixError{errno, "mkdtemp", pattern});
  const std::filesystem::path folder = std::filesystem::path(pattern) / name;
  if (::mkdir(folder.c_str(), 0700) != 0) return std::unexpected(PosixError{errno, "mkdir", folder});
  return folder;
}

std::optional<std::filesystem::path> configurationFile(std::string_view name) {
  if (!QCoreApplication::instance()) return std::nullopt;
  const std::filesystem::path folder = QCoreApplication::applicationDirPath().toStdString();
  for (const std::filesystem::path& file : {folder / name, folder / ".." / "share" / "pictavo" / name}) {
    std::error_code error;
    if (std::filesystem::exists(file, error)) return file;
  }
  return std::nullopt;
}

std::optional<std::string> configuredText(std::string_view name, std::string_view key) {
  const auto file = configurationFile(name);
  if (!file) return std::nullopt;
  const auto bytes = FileOps::readFile(*file, configurationFileLimit);
  if (!bytes) return std::nullopt;
  const json::Json config = json::parseOrDiscarded(*bytes, json::recordLimits);
  if (!config.is_object()) return std::nullopt;
  const auto found = config.find(std::string(key));
  if (found == config.end() || !found->is_string()) return std::nullopt;
  return found->get<std::string>();
}

}  // namespace pictavo::AppPaths
