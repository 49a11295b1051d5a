#include "capture/engine/recording/screen_recorder_registry.h"

#include <mutex>
#include <set>

#include <sys/statvfs.h>

namespace pictavo::RecordingFolders {
namespace {

struct FolderRegistry {
  std::mutex lock;
  std::set<std::filesystem::path> folders;
};

FolderRegistry& folderRegistry() {
  static FolderRegistry registry;
  return registry;
}

}  // namespace

std::filesystem::path standardized(const std::filesystem::path& path) {
  std::error_code ec;
  auto absolute = std::filesystem::absolute(path, ec);
  if (ec) absolute = path;
  auto normal = absolute.lexically_normal();
  if (!normal.has_filename() && normal.has_parent_path() && normal != normal.root_path()) normal = normal.parent_path();
  return normal;
}

void insert(const std::filesystem::path& folder) {
  auto& r = folderRegistry();
  std::lock_guard guard(r.lock);
  r.folders.insert(standardized(folder));
}

void remove(const std::filesystem::path& folder) {
  auto& r = folderRegistry();
  std::lock_guard guard(r.lock);
  r.folders.erase(standardized(folder));
}

bool isWriting(const std::filesystem::path& path) {
  const auto key = standardized(path);
  auto& r = folderRegistry();
  std::lock_guard guard(r.lock);
  return r.folders.contains(key);
}

bool anyBeingWritten() {
  auto& r = folderRegistry();
  std::lock_guard guard(r.lock);
  return !r.folders.empty();
}

std::optional<std::int64_t> availableCapacity(const std::filesystem::path& path) {
  auto p = standardized(path);
  std::error_code ec;
  while (!std::filesystem::exists(p, ec) && p.has_relative_path()) p = p.parent_path();
  struct statvfs info {};
  if (::statvfs(p.c_str(), &info) != 0) return std::nullopt;
  return static_cast<std::int64_t>(info.f_bavail) * static_cast<std::int64_t>(info.f_frsize);
}

}  // namespace pictavo::RecordingFolders
