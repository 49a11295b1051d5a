#include "platform/files/file_ops.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <linux/fs.h>
#include <random>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pictavo {

std::string PosixError::message() const {
  std::string text = operation;
  if (!path.empty()) text += " " + path.string();
  text += ": ";
  text += std::strerror(code);
  return text;
}

namespace FileOps {
namespace {

PosixError lastError(std::string operation, const std::filesystem::path& path) {
  return PosixError{errno, std::move(operation), path};
}

std::string randomSuffix() {
  static thread_local std::mt19937_64 generator{std::random_device{}()};
  static constexpr char alphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::string suffix(10, 'x');
  for (char& c : suffix) c = alphabet[generator() % (sizeof(alphabet) - 1)];
  return suffix;
}

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

}  // namespace

int userFileMode() {
  // The umask can only be read by setting it, which would race with other threads' file creation; the kernel
  // shows it here instead.
  unsigned mask = 022;
  if (std::FILE* status = std::fopen("/proc/self/status", "re")) {
    char line[256];
    while (std::fgets(line, sizeof line, status))
      if (std::sscanf(line, "Umask: %o", &mask) == 1) break;
    std::fclose(status);
  }
  return int(0666 & ~mask);
}

PosixResult<> writeAll(int fd, std::span<const std::byte> bytes, const std::filesystem::path& pathForErrors) {
  while (!bytes.empty()) {
    ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(lastError("write", pathForErrors));
    }
    bytes = bytes.subspan(static_cast<std::size_t>(written));
  }
  return {};
}

PosixResult<> syncFile(int fd, const std::filesystem::path& pathForErrors) {
  if (::fsync(fd) != 0) return std::unexpected(lastError("fsync", pathForErrors));
  return {};
}

PosixResult<> syncFolder(const std::filesystem::path& folder) {
  FileDescriptor fd{::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
  if (fd.get() < 0) return std::unexpected(lastError("open", folder));
  return syncFile(fd.get(), folder);
}

PosixResult<int> createExclusive(const std::filesystem::path& path, int mode) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
  if (fd < 0) return std::unexpected(lastError("create", path));
  return fd;
}

namespace {

std::filesystem::path folderOf(const std::filesystem::path& path) {
  return path.parent_path().empty() ? std::filesystem::path(".") : path.parent_path();
}

// Fills a fresh hidden sibling of `path` through `fill` and syncs it; answers its name. Nothing stays behind on
// failure.
PosixResult<std::filesystem::path> stageBeside(const std::filesystem::path& path, int mode,
                                               const std::function<PosixResult<>(int fd, const std::filesystem::path&)>& fill) {
  std::filesystem::path temporary;
  // The staged file is ours: what went wrong with it is said of the file it stands in for.
  const auto named = [&](PosixError error) {
    if (error.path == temporary) error.path = path;
    return error;
  };
  PosixResult<int> created = std::unexpected(PosixError{EEXIST, "create", path});
  for (int attempt = 0; attempt < 16 && !created; ++attempt) {
    temporary = folderOf(path) / ("." + path.filename().string() + "." + randomSuffix() + ".tmp");
    created = createExclusive(temporary, mode);
    if (!created && created.error().code != EEXIST) return std::unexpected(named(created.error()));
  }
  if (!created) return std::unexpected(named(created.error()));
  FileDescriptor fd{*created};
  // The mode given to open() is masked by the umask; the caller's mode is what the file must have.
  ::fchmod(fd.get(), static_cast<mode_t>(mode));

  auto fail = [&](PosixError error) -> PosixResult<std::filesystem::path> {
    ::unlink(temporary.c_str());
    return std::unexpected(named(std::move(error)));
  };
  if (auto filled = fill(fd.get(), temporary); !filled) return fail(filled.error());
  if (auto synced = syncFile(fd.get(), temporary); !synced) return fail(synced.error());
  if (::close(fd.release()) != 0) return fail(lastError("close", temporary));
  return temporary;
}

// Moves the staged sibling to `path` with `place`, then makes the new name durable.
PosixResult<> finishStaged(const PosixResult<std::filesystem::path>& staged, const std::filesystem::path& path,
                           const std::function<PosixResult<>(const std::filesystem::path& staged)>& place) {
  if (!staged) return std::unexpected(staged.error());
  if (auto placed = place(*staged); !placed) {
    ::unlink(staged->c_str());
    return placed;
  }
  return syncFolder(folderOf(path));
}

}  // namespace

PosixResult<> writeAtomically(const std::filesystem::path& path, std::span<const std::byte> bytes, int mode) {
  const auto staged = stageBeside(path, mode, [&](int fd, const std::filesystem::path& at) { return writeAll(fd, bytes, at); });
  return finishStaged(staged, path, [&](const std::filesystem::path& from) -> PosixResult<> {
    if (::rename(from.c_str(), path.c_str()) != 0) return std::unexpected(lastError("rename", path));
    return {};
  });
}

PosixResult<> placeOverRegularFile(const std::filesystem::path& staged, const std::filesystem::path& target) {
  if (::renameat2(AT_FDCWD, staged.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) return {};
  // EINVAL: a file system without RENAME_NOREPLACE; what stands there is looked at instead.
  if (errno != EEXIST && errno != EINVAL) return std::unexpected(lastError("rename", target));
  struct stat info {};
  if (::lstat(target.c_str(), &info) == 0) {
    if (!S_ISREG(info.st_mode)) return std::unexpected(PosixError{EEXIST, "replace", target});
  } else if (errno != ENOENT) {
    return std::unexpected(lastError("stat", target));
  }
  if (::rename(staged.c_str(), target.c_str()) != 0) return std::unexpected(lastError("rename", target));
  return {};
}

PosixResult<> writeOverRegularFile(const std::filesystem::path& path, std::span<const std::byte> bytes, int mode) {
  const auto staged = stageBeside(path, mode, [&](int fd, const std::filesystem::path& at) { return writeAll(fd, bytes, at); });
  return finishStaged(staged, path, [&](const std::filesystem::path& from) { return placeOverRegularFile(from, path); });
}

bool cloneFile(const std::filesystem::path& source, const std::filesystem::path& target) {
  const int from = ::open(source.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (from < 0) return false;
  const bool cloned = cloneFile(from, target);
  ::close(from);
  return cloned;
}

bool cloneFile(int source, const std::filesystem::path& target) {
  const int to = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (to < 0) return false;
  const bool cloned = ::ioctl(to, FICLONE, source) == 0;
  ::close(to);
  if (!cloned) ::unlink(target.c_str());
  return cloned;
}

PosixResult<> copyContents(int from, int to, const std::filesystem::path& fromPath, const std::filesystem::path& toPath) {
  char buffer[1 << 16];
  for (;;) {
    const ssize_t count = ::read(from, buffer, sizeof buffer);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return std::unexpected(lastError("read", fromPath));
    if (count == 0) return {};
    if (auto written = writeAll(to, std::as_bytes(std::span(buffer, std::size_t(count))), toPath); !written)
      return written;
  }
}

PosixResult<> copyOverRegularFile(const std::filesystem::path& from, const std::filesystem::path& to) {
  FileDescriptor source{::open(from.c_str(), O_RDONLY | O_CLOEXEC)};
  if (source.get() < 0) return std::unexpected(lastError("open", from));
  // A clone where the file system can: a copy of a rendering then shares its blocks.
  const auto staged = stageBeside(to, userFileMode(), [&](int fd, const std::filesystem::path& at) -> PosixResult<> {
    if (::ioctl(fd, FICLONE, source.get()) == 0) return {};
    return copyContents(source.get(), fd, from, at);
  });
  return finishStaged(staged, to, [&](const std::filesystem::path& staging) { return placeOverRegularFile(staging, to); });
}

PosixResult<> writeAtomically(const std::filesystem::path& path, std::string_view text, int mode) {
  return writeAtomically(path, std::as_bytes(std::span(text.data(), text.size())), mode);
}

PosixResult<> replaceFolder(const std::filesystem::path& staged, const std::filesystem::path& target) {
  if (::renameat2(AT_FDCWD, staged.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) == 0) return {};
  if (errno != ENOENT) return std::unexpected(lastError("exchange", target));
  // Nothing at the target yet: a plain rename, which must not replace anything that appeared meanwhile.
  if (::renameat2(AT_FDCWD, staged.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) != 0)
    return std::unexpected(lastError("rename", target));
  return {};
}

namespace {

// The rest of an open regular file of at most `limit` bytes, also when it grew since it was measured.
PosixResult<std::string> readOpened(const FileDescriptor& fd, const std::filesystem::path& path, std::size_t limit) {
  std::string contents;
  char buffer[65536];
  for (;;) {
    ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(lastError("read", path));
    }
    if (got == 0) break;
    if (contents.size() + static_cast<std::size_t>(got) > limit)
      return std::unexpected(PosixError{EFBIG, "read", path});
    contents.append(buffer, static_cast<std::size_t>(got));
  }
  return contents;
}

}  // namespace

PosixResult<std::string> readFile(const std::filesystem::path& path, std::size_t limit) {
  // Without O_NONBLOCK a FIFO would wait in open() for a writer before its type could be refused; a regular
  // file's reads ignore the flag.
  FileDescriptor fd{::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY)};
  if (fd.get() < 0) return std::unexpected(lastError("open", path));
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) return std::unexpected(lastError("stat", path));
  if (!S_ISREG(info.st_mode)) return std::unexpected(PosixError{EINVAL, "read", path});
  if (static_cast<std::size_t>(info.st_size) > limit) return std::unexpected(PosixError{EFBIG, "read", path});
  return readOpened(fd, path, limit);
}

PosixResult<int> openUnlinked(const std::filesystem::path& path, std::uint64_t maxBytes) {
  const FileDescriptor folder{::open(path.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)};
  if (folder.get() < 0) return std::unexpected(lastError("open", path.parent_path()));
  FileDescriptor opened{
      ::openat(folder.get(), path.filename().c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)};
  if (opened.get() < 0) return std::unexpected(lastError("open", path));
  struct stat info {};
  if (::fstat(opened.get(), &info) != 0) return std::unexpected(lastError("stat", path));
  if (!S_ISREG(info.st_mode)) return std::unexpected(PosixError{EINVAL, "open", path});
  if (std::uint64_t(info.st_size) > maxBytes) return std::unexpected(PosixError{EFBIG, "open", path});
  return opened.release();
}

PosixResult<std::string> readUnlinkedFile(const std::filesystem::path& path, std::size_t limit) {
  const auto opened = openUnlinked(path, limit);
  if (!opened) return std::unexpected(opened.error());
  return readOpened(FileDescriptor{*opened}, path, limit);
}

}  // namespace FileOps
}  // namespace pictavo
