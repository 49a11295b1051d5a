#include "capture/store/store_files.h"

#include "platform/json/json_qt.h"

#include <QUuid>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pictavo::StoreFiles {

PosixResult<> writeSynced(const std::filesystem::path& file, std::string_view bytes) {
  auto created = FileOps::createExclusive(file, 0644);
  if (!created) return std::unexpected(created.error());
  const int fd = *created;
  auto result = FileOps::writeAll(fd, std::as_bytes(std::span(bytes.data(), bytes.size())), file);
  if (result) result = FileOps::syncFile(fd, file);
  if (::close(fd) != 0 && result) result = std::unexpected(PosixError{errno, "close", file});
  return result;
}

std::optional<FileFacts> facts(const std::filesystem::path& path) {
  struct statx info {};
  if (::statx(AT_FDCWD, path.c_str(), 0, STATX_SIZE | STATX_BTIME | STATX_MTIME, &info) != 0) return std::nullopt;
  FileFacts result;
  result.size = std::int64_t(info.stx_size);
  auto date = [](const statx_timestamp& t) {
    return QDateTime::fromMSecsSinceEpoch(std::int64_t(t.tv_sec) * 1000 + t.tv_nsec / 1'000'000, Qt::UTC);
  };
  if (info.stx_mask & STATX_BTIME) result.created = date(info.stx_btime);
  if (info.stx_mask & STATX_MTIME) result.modified = date(info.stx_mtime);
  return result;
}

std::optional<Identity> identity(const std::filesystem::path& path) { return identity(AT_FDCWD, path.c_str()); }

std::optional<Identity> identity(int folder, const char* path) {
  struct stat info {};
  if (::fstatat(folder, path, &info, 0) != 0) return std::nullopt;
  return Identity{std::uint64_t(info.st_dev), std::uint64_t(info.st_ino), std::int64_t(info.st_size),
                  std::int64_t(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec};
}

std::int64_t allocatedSize(const std::filesystem::path& folder) {
  std::error_code error;
  std::filesystem::recursive_directory_iterator walk(folder, std::filesystem::directory_options::none, error);
  if (error) return 0;
  std::int64_t total = 0;
  for (auto it = walk; it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
    if (error) break;
    struct stat info {};
    if (::lstat(it->path().c_str(), &info) != 0 || S_ISDIR(info.st_mode)) continue;
    total += info.st_blocks > 0 ? std::int64_t(info.st_blocks) * 512 : std::int64_t(info.st_size);
  }
  return total;
}

bool isRegularFile(const std::filesystem::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::expected<OpenedDocument, StoreError> openDocument(const std::filesystem::path& path, std::uint64_t maxBytes) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::unexpected(PosixError{errno, "open", path});
  return openDocument(fd, path, maxBytes);
}

std::expected<OpenedDocument, StoreError> openDocument(int fd, const std::filesystem::path& path,
                                                       std::uint64_t maxBytes) {
  OpenedDocument opened;
  opened.file.reset(::fdopen(fd, "rb"));
  if (!opened.file) {
    const int error = errno;
    ::close(fd);
    return std::unexpected(PosixError{error, "open", path});
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0) return std::unexpected(PosixError{errno, "stat", path});
  if (!S_ISREG(info.st_mode) || std::uint64_t(info.st_size) > maxBytes) return std::unexpected(CaptureError::invalidProject());
  opened.size = std::size_t(info.st_size);
  std::setvbuf(opened.file.get(), nullptr, _IOFBF, 1 << 20);
  return opened;
}

std::filesystem::path asideName(const std::filesystem::path& directory, std::string_view prefix) {
  return directory / (std::string(prefix) + json::uuidString(QUuid::createUuid()).toStdString());
}

}  // namespace pictavo::StoreFiles
