#pragma once

// File-system steps of the history store that must survive a power loss or a crash.

#include "capture/store/capture_error.h"
#include "platform/files/file_ops.h"

#include <QDateTime>
#include <QByteArray>

#include <cstdint>
#include <cstdio>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>

namespace pictavo::StoreFiles {

// Creates a new file with the bytes and syncs it before returning: a staged file is complete on disk before
// its folder is swapped in.
PosixResult<> writeSynced(const std::filesystem::path& file, std::string_view bytes);

struct FileFacts {
  std::int64_t size = 0;
  std::optional<QDateTime> created;  // the birth time, where the file system keeps one
  std::optional<QDateTime> modified;
};
std::optional<FileFacts> facts(const std::filesystem::path& path);

// A fingerprint of a file (device, inode, size, modification time) that changes whenever it is replaced.
struct Identity {
  std::uint64_t device = 0, inode = 0;
  std::int64_t size = 0, modifiedNanoseconds = 0;
  friend bool operator==(const Identity&, const Identity&) = default;
};
std::optional<Identity> identity(const std::filesystem::path& path);
// The same for `path` relative to the open folder `folder`: no walk from the root for each of many files.
std::optional<Identity> identity(int folder, const char* path);

// True when `path` names a regular file (links followed).
bool isRegularFile(const std::filesystem::path& path);

// A document file open for one streamed read (buffered, never mapped: a file that shrinks meanwhile ends the text
// early instead of faulting), checked before anything is read: not blocking on a FIFO, a regular file of at
// most `maxBytes`, else CaptureError.invalidProject.
struct OpenedDocument {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file{nullptr, std::fclose};
  std::size_t size = 0;
};
std::expected<OpenedDocument, StoreError> openDocument(const std::filesystem::path& path, std::uint64_t maxBytes);
// The same for a file already open (`fd` becomes the document's, also when this fails).
std::expected<OpenedDocument, StoreError> openDocument(int fd, const std::filesystem::path& path,
                                                       std::uint64_t maxBytes);

// A fresh name in `directory` for an item being staged or removed: `prefix` and an upper-case UUID.
std::filesystem::path asideName(const std::filesystem::path& directory, std::string_view prefix);

// Total bytes under `folder`: allocated size where known, else the file size. 0 when it cannot be read.
std::int64_t allocatedSize(const std::filesystem::path& folder);

}  // namespace pictavo::StoreFiles
