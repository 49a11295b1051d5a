#include "assistant/tools/cli/cli_edit_file.h"

#include "platform/json/json_depth.h"

#include <cerrno>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pictavo::PictavoCLI {

namespace {

// A name someone typed, short enough to read in a message: a long one keeps its start and its end.
std::string shownPath(const std::string& path) {
  constexpr std::size_t head = 120, tail = 60;
  if (path.size() <= head + tail + 20) return path;
  const auto boundary = [&](std::size_t at) {  // never inside a character
    while (at > 0 && (static_cast<unsigned char>(path[at]) & 0xC0) == 0x80) --at;
    return at;
  };
  const std::size_t end = boundary(head), start = boundary(path.size() - tail);
  return path.substr(0, end) + "…" + path.substr(start);
}

FileError systemError(const std::string& path) {
  const int code = errno;
  return {shownPath(path) + ": " + std::strerror(code)};
}

// nlohmann's messages start with "[json.exception.parse_error.101] "; the rest is the description.
std::string parserDescription(const std::string& what) {
  const std::size_t end = what.starts_with("[") ? what.find("] ") : std::string::npos;
  return end == std::string::npos ? what : what.substr(end + 2);
}

// At most one byte beyond the limit: enough to tell a file that grew after its size was checked.
std::expected<std::string, ParseError> readBounded(int fd, const std::string& path, const UsageError& refusal) {
  struct stat status {};
  if (::fstat(fd, &status) != 0) return std::unexpected(systemError(path));
  if (!S_ISREG(status.st_mode)) return std::unexpected(refusal);
  std::string bytes(largestEditFile + 1, '\0');
  std::size_t filled = 0;
  while (filled < bytes.size()) {
    const ssize_t got = ::read(fd, bytes.data() + filled, bytes.size() - filled);
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(systemError(path));
    }
    filled += std::size_t(got);
  }
  if (filled > largestEditFile) return std::unexpected(refusal);
  bytes.resize(filled);
  return bytes;
}

}  // namespace

const std::string editFileRefusal = "--set needs an edit JSON object in a regular file no larger than 1 MB.";
const std::string editFileDepthRefusal =
    "--set needs an edit JSON object nested at most " + std::to_string(largestEditFileDepth) + " levels deep.";

std::expected<MCPValue, ParseError> readEditFile(const std::string& path, const std::string& command) {
  const UsageError refusal{editFileRefusal, command};
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return std::unexpected(systemError(path));
  if (!S_ISREG(status.st_mode) || status.st_size > off_t(largestEditFile)) return std::unexpected(refusal);

  // O_NONBLOCK: should the name have become a pipe since the check, opening it must not wait for a writer.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::unexpected(systemError(path));
  std::expected<std::string, ParseError> bytes = readBounded(fd, path, refusal);
  ::close(fd);
  if (!bytes) return std::unexpected(bytes.error());

  // Writing the request and every later copy recurse: a deep file is refused before it is read, two levels
  // short of the application's limit, since the request holds the edit under "arguments" and "edit".
  if (!json::nestsWithin(*bytes, largestEditFileDepth)) return std::unexpected(UsageError{editFileDepthRefusal, command});
  MCPValue edit;
  try {
    edit = MCPValue::parse(*bytes);
  } catch (const MCPValue::exception& error) {
    return std::unexpected(FileError{shownPath(path) + ": " + parserDescription(error.what())});
  }
  // Like a strict JSON reader, only an object or an array is a JSON document here.
  if (!edit.is_object() && !edit.is_array())
    return std::unexpected(FileError{shownPath(path) + ": the JSON text must be an object or an array."});
  if (!edit.is_object()) return std::unexpected(refusal);
  return edit;
}

}  // namespace pictavo::PictavoCLI
