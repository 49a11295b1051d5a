#include "video/bridge/exclusive_copy.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace pictavo::ExclusiveCopy {

PosixResult<> copy(const std::filesystem::path& from, const std::filesystem::path& to) {
  const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return std::unexpected(PosixError{errno, "open", from});
  auto made = FileOps::createExclusive(to, 0644);
  if (!made) {
    ::close(in);
    return std::unexpected(made.error());
  }
  PosixResult<> result;
  char buffer[1 << 16];
  for (;;) {
    const ssize_t count = ::read(in, buffer, sizeof buffer);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) {
      result = std::unexpected(PosixError{errno, "read", from});
      break;
    }
    if (count == 0) break;
    result = FileOps::writeAll(*made, std::as_bytes(std::span(buffer, std::size_t(count))), to);
    if (!result) break;
  }
  if (result) result = FileOps::syncFile(*made, to);
  ::close(*made);
  ::close(in);
  if (!result) ::unlink(to.c_str());
  return result;
}

}  // namespace pictavo::ExclusiveCopy
