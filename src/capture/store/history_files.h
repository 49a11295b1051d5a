#pragma once

#include "platform/files/file_ops.h"

#include <QByteArray>
#include <QImage>
#include <QSize>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <utility>

class QImageReader;
class QThreadPool;

namespace pictavo {

// Every read of a file inside the history goes through here. A history file is <history>/<item>/<name>: neither
// the item's folder nor the file is followed when it is a link (nothing outside the history is read in its
// name); the open never waits (a FIFO is refused at once, not waited on for a writer); only regular files of at
// most the given size are read. Any thread; slow reads belong on `pool()`, never on a shared pool.
namespace HistoryFiles {

// An open descriptor, closed when it goes.
class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Descriptor& operator=(Descriptor&& other) noexcept;
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor();
  int get() const { return fd_; }
  // Hands the descriptor over; this one no longer closes it.
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

// The file opened for reading, or why not: ELOOP when the file is a link (ENOTDIR when its item folder is),
// EINVAL for anything but a regular file, EFBIG past `maxBytes`, else the open's own errno.
PosixResult<Descriptor> open(const std::filesystem::path& file, std::uint64_t maxBytes);
// The whole file.
PosixResult<QByteArray> read(const std::filesystem::path& file, std::uint64_t maxBytes);
// A picture of the history, within the pixel budget; null when it is refused or does not decode. `prepare` sets
// the reader up (a scaled size) once the header is known. The decode is given up, null, once `stop` is true.
QImage readImage(const std::filesystem::path& file, const std::function<void(QImageReader&)>& prepare = {},
                 const std::function<bool()>& stop = {});
// The size a picture's header declares; invalid when it is refused or unreadable.
QSize imageSize(const std::filesystem::path& file);
// True when `file` is a regular file and neither it nor its item folder is a link.
bool isRegularFile(const std::filesystem::path& file);

// The history's own readers: a stalled read here never holds up the application's other pool work.
QThreadPool& pool();

}  // namespace HistoryFiles
}  // namespace pictavo
