#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>

namespace pictavo {

// A failed system call: the call's name, the path it was given and errno.
struct PosixError {
  int code = 0;
  std::string operation;
  std::filesystem::path path;

  std::string message() const;
};

template <typename T = void>
using PosixResult = std::expected<T, PosixError>;

// File writes that never leave a half-written file behind: a temporary sibling, fsync, rename, then an
// fsync of the folder so the new name survives a power loss.
namespace FileOps {

// The mode of a file made for the user to keep (a saved picture, movie, GIF or subtitle file): read and write for
// everyone less the user's umask, as other programs give the files they save. The writes below force the mode
// they are given past the umask, so a user file passes this.
int userFileMode();

PosixResult<> writeAtomically(const std::filesystem::path& path, std::span<const std::byte> bytes,
                              int mode = 0644);
PosixResult<> writeAtomically(const std::filesystem::path& path, std::string_view text, int mode = 0644);

// For a path someone named: the new file goes beside it and is renamed over a regular file only, never over a
// symbolic link, a folder or a device; anything else standing there fails with EEXIST and is left as it was.
PosixResult<> writeOverRegularFile(const std::filesystem::path& path, std::span<const std::byte> bytes, int mode = 0644);
// The same for a copy of the file `from` (a clone where the file system can), as a user file.
PosixResult<> copyOverRegularFile(const std::filesystem::path& from, const std::filesystem::path& to);
// Renames the finished `staged` file to `target` under that rule.
PosixResult<> placeOverRegularFile(const std::filesystem::path& staged, const std::filesystem::path& target);

// A copy-on-write clone of `source` as the new file `target` (btrfs, XFS): it shares the extents and never
// changes the source. False, with nothing left at `target`, where the file system cannot.
bool cloneFile(const std::filesystem::path& source, const std::filesystem::path& target);
// The same from a file already open for reading.
bool cloneFile(int source, const std::filesystem::path& target);

// Copies what is left to read of `from` to `to`, retrying short writes and EINTR.
PosixResult<> copyContents(int from, int to, const std::filesystem::path& fromPath, const std::filesystem::path& toPath);

// Creates `path` only if nothing stands there (not even a dangling link); returns the open descriptor.
PosixResult<int> createExclusive(const std::filesystem::path& path, int mode = 0644);

// Moves `staged` to `target` in one step. When `target` exists the two are exchanged, so `staged` then holds
// the old folder, which the caller removes; otherwise this is a rename.
PosixResult<> replaceFolder(const std::filesystem::path& staged, const std::filesystem::path& target);

PosixResult<> syncFile(int fd, const std::filesystem::path& pathForErrors);
PosixResult<> syncFolder(const std::filesystem::path& folder);

// Writes all of `bytes` to `fd`, retrying short writes and EINTR.
PosixResult<> writeAll(int fd, std::span<const std::byte> bytes, const std::filesystem::path& pathForErrors);

// Reads a whole regular file; refuses anything larger than `limit` bytes (EFBIG).
PosixResult<std::string> readFile(const std::filesystem::path& path, std::size_t limit = 64u << 20);

// For a file in a folder of the application's own (a history item), where a link could lead anywhere: opens it
// for reading without following a link, neither its own name nor its folder's. ELOOP when the file is a link
// (ENOTDIR when its folder is), EINVAL for anything but a regular file (a FIFO is refused at once, never waited
// on), EFBIG past `maxBytes`, else the open's own errno. The caller closes the descriptor.
PosixResult<int> openUnlinked(const std::filesystem::path& path, std::uint64_t maxBytes);
// The whole of such a file, opened by openUnlinked.
PosixResult<std::string> readUnlinkedFile(const std::filesystem::path& path, std::size_t limit = 64u << 20);

}  // namespace FileOps
}  // namespace pictavo
