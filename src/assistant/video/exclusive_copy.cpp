#include "assistant/video/exclusive_copy.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace pictavo::ExclusiveCopy {

PosixResult<> copy(const std::filesystem::path& from, const std::filesystem::path& to) {
  const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return std::unexpected(PosixError{errno, "open", from});
  auto made = FileOps::createExclusive(to, FileOps::userFileMode());
  if (!made) {
    ::close(in);
    return std::unexpected(made.error());
  }
  PosixResult<> result = FileOps::copyContents(in, *made, from, to);
  if (result) result = FileOps::syncFile(*made, to);
  ::close(*made);
  ::close(in);
  if (!result) ::unlink(to.c_str());
  return result;
}

}  // namespace pictavo::ExclusiveCopy
