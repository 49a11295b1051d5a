#include "media/export/quick_export.h"

#include "foundation/files/file_naming.h"
#include "media/export/partial_exports.h"
#include "platform/paths/app_paths.h"

#include <QUuid>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <mutex>
#include <string>
#include <vector>

namespace pictavo::QuickExport {

namespace {

// Items inside a real folder; a link or an unreadable folder counts as empty.
int quickExportItemCount(const std::filesystem::path& entry) {
  const int fd = ::open(entry.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return 0;
  DIR* dir = ::fdopendir(fd);
  if (!dir) {
    ::close(fd);
    return 0;
  }
  int count = 0;
  while (const dirent* item = ::readdir(dir))
    if (std::string_view(item->d_name) != "." && std::string_view(item->d_name) != "..") ++count;
  ::closedir(dir);
  return count;
}

// Takes away what killed exports and renders left in a real folder: their hidden partial files. True when that was
// all it held.
bool removePartials(const std::filesystem::path& entry) {
  const int fd = ::open(entry.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  DIR* dir = ::fdopendir(fd);
  if (!dir) {
    ::close(fd);
    return false;
  }
  std::vector<std::string> partials;
  int others = 0;
  while (const dirent* item = ::readdir(dir)) {
    const std::string_view name(item->d_name);
    if (name == "." || name == "..") continue;
    if (name.starts_with('.') && name.find(".partial") != std::string_view::npos) partials.emplace_back(name);
    else ++others;
  }
  for (const std::string& name : partials) ::unlinkat(::dirfd(dir), name.c_str(), 0);
  ::closedir(dir);
  return !partials.empty() && others == 0;
}

}  // namespace

std::filesystem::path quickExportsFolder() {
  static const std::filesystem::path folder = AppPaths::caches() / "Orbeni-Exports";
  return folder;
}

void sweepQuickExports(const std::filesystem::path& folder, const QDateTime& now) {
  std::error_code error;
  std::filesystem::directory_iterator it(folder, error);
  if (error) return;
  std::vector<std::filesystem::path> stale;
  for (const auto& entry : it) {
    struct stat info {};
    double age = 0;
    if (::lstat(entry.path().c_str(), &info) == 0)
      age = double(now.toSecsSinceEpoch()) - double(info.st_mtim.tv_sec);
    // Nothing of this process writes here yet: a partial file is a killed export's, whatever its age.
    const bool onlyPartials = removePartials(entry.path());
    const bool empty = quickExportItemCount(entry.path()) == 0;
    if (onlyPartials || age > 86'400 || (empty && age > 600)) stale.push_back(entry.path());
  }
  // remove_all takes a link away without following it.
  for (const auto& path : stale) std::filesystem::remove_all(path, error);
}

void sweepOnce() {
  static std::once_flag swept;
  std::call_once(swept, [] {
    sweepQuickExports(quickExportsFolder());
    PartialExports::sweep();
  });
}

std::filesystem::path quickExportURL(const QString& title, const QString& extension) {
  sweepOnce();
  const auto base = quickExportsFolder();
  (void)AppPaths::ensurePrivateFolder(base);
  const auto folder = base / QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toStdString();
  // A failure shows later as the export's write error.
  ::mkdir(folder.c_str(), 0700);
  const QString name = FileNaming::render(QStringLiteral("{title}"), QDateTime::currentDateTime(), QString(), title,
                                          QSizeF(), std::nullopt);
  return folder / (name + QLatin1Char('.') + extension).toStdString();
}

}  // namespace pictavo::QuickExport
