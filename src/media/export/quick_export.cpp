#include "media/export/quick_export.h"

#include "foundation/files/file_naming.h"
#include "platform/paths/app_paths.h"

#include <QUuid>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <mutex>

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
    const bool empty = quickExportItemCount(entry.path()) == 0;
    if (age > 86'400 || (empty && age > 600)) stale.push_back(entry.path());
  }
  // remove_all takes a link away without following it.
  for (const auto& path : stale) std::filesystem::remove_all(path, error);
}

std::filesystem::path quickExportURL(const QString& title, const QString& extension) {
  static std::once_flag swept;
  const auto base = quickExportsFolder();
  std::call_once(swept, [&] { sweepQuickExports(base); });
  (void)AppPaths::ensurePrivateFolder(base);
  const auto folder = base / QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toStdString();
  // A failure shows later as the export's write error.
  ::mkdir(folder.c_str(), 0700);
  const QString name = FileNaming::render(QStringLiteral("{title}"), QDateTime::currentDateTime(), QString(), title,
                                          QSizeF(), std::nullopt);
  return folder / (name + QLatin1Char('.') + extension).toStdString();
}

}  // namespace pictavo::QuickExport
