#include "phone/phone_temporary_files.h"

#include "foundation/errors/platform_error.h"
#include "platform/paths/app_paths.h"

#include <QUuid>

#include <mutex>
#include <optional>

namespace pictavo::PhoneTemporaryFiles {

namespace {

// Earlier runs' phone folders; the one application per user makes this run's folder after the sweep.
void sweepEarlierFolders() {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(AppPaths::caches(), error)) {
    if (!entry.is_directory(error) || entry.is_symlink(error)) continue;
    if (!entry.path().filename().string().starts_with("tmp-")) continue;
    if (std::filesystem::is_directory(entry.path() / folderName, error)) std::filesystem::remove_all(entry.path(), error);
  }
}

}  // namespace

std::expected<std::filesystem::path, QString> newFile(std::string_view extension) {
  static std::mutex mutex;
  static std::optional<std::filesystem::path> folder;
  static bool swept = false;
  std::lock_guard lock(mutex);
  std::error_code error;
  if (!folder || !std::filesystem::is_directory(*folder, error)) {
    if (!swept) {
      sweepEarlierFolders();
      swept = true;
    }
    auto made = AppPaths::makeTemporaryFolder(folderName, AppPaths::TemporarySize::large);
    if (!made) return std::unexpected(PlatformError::posix(made.error().code).message());
    folder = *made;
  }
  return *folder / (QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString() + std::string(extension));
}

}  // namespace pictavo::PhoneTemporaryFiles
