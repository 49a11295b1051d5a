#include "platform/files/file_ops.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <random>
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

PosixResult<> writeAtomically(const std::filesystem::path& path, std::span<const std::byte> bytes, int mode) {
  std::filesystem::path folder = path.parent_path();
  if (folder.empty()) folder = ".";
  std::filesystem::path temporary;
  PosixResult<int> created = std::unexpected(PosixError{EEXIST, "create", path});
  for (int attempt = 0; attempt < 16 && !created; ++attempt) {
    temporary = folder / ("." + path.filename().string() + "." + randomSuffix() + ".tmp");
    created = createExclusive(temporary, mode);
    if (!created && created.error().code != EEXIST) return std::unexpected(created.error());
  }
  if (!created) return std::unexpected(created.error());
  FileDescriptor fd{*created};
  // The mode given to open() is masked by the umask; the caller's mode is what the file must have.
  ::fchmod(fd.get(), static_cast<mode_t>(mode));

  auto fail = [&](PosixError error) -> PosixResult<> {
    ::unlink(temporary.c_str());
    return std::unexpected(std::move(error));
  };
  if (auto written = writeAll(fd.get(), bytes, temporary); !written) return fail(written.error());
  if (auto synced = syncFile(fd.get(), temporary); !synced) return fail(synced.error());
  if (::close(fd.release()) != 0) return fail(lastError("close", temporary));
  if (::rename(temporary.c_str(), path.c_str()) != 0) return fail(lastError("rename", path));
  return syncFolder(folder);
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

PosixResult<std::string> readFile(const std::filesystem::path& path, std::size_t limit) {
  // Without O_NONBLOCK a FIFO would wait in open() for a writer before its type could be refused; a regular
  // file's reads ignore the flag.
  FileDescriptor fd{::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY)};
  if (fd.get() < 0) return std::unexpected(lastError("open", path));
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) return std::unexpected(lastError("stat", path));
  if (!S_ISREG(info.st_mode)) return std::unexpected(PosixError{EINVAL, "read", path});
  if (static_cast<std::size_t>(info.st_size) > limit) return std::unexpected(PosixError{EFBIG, "read", path});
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

}  // namespace FileOps
}  // namespace pictavo
