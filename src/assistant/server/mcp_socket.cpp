#include "assistant/server/mcp_socket.h"

#include "platform/files/short_socket_path.h"
#include "platform/paths/app_paths.h"

#include <cerrno>
#include <cmath>
#include <cstring>

#include <sys/time.h>
#include <unistd.h>

namespace pictavo::MCPSocket {

std::string path() { return (AppPaths::runtimeFolder() / "mcp.sock").string(); }

std::string lockPath(const std::string& socketPath) { return socketPath + ".lock"; }

std::optional<Address> address(const std::string& path) {
  if (path.empty() || path.size() > maxPathBytes || path.find('\0') != std::string::npos) return std::nullopt;
  Address result;
  result.address.sun_family = AF_UNIX;
  std::memcpy(result.address.sun_path, path.data(), path.size());
  result.length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size() + 1);
  return result;
}

int makeSocket() { return ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0); }

std::optional<int> connect(const std::string& path) {
  const ShortSocketPath reachable(path, maxPathBytes);
  const std::optional<Address> target = address(reachable.path());
  if (!target) return std::nullopt;
  const int fd = makeSocket();
  if (fd < 0) return std::nullopt;
  int rc;
  do {
    rc = ::connect(fd, reinterpret_cast<const sockaddr*>(&target->address), target->length);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) {
    ::close(fd);
    return std::nullopt;
  }
  return fd;
}

void setReceiveTimeout(int fd, double seconds) {
  timeval timeout{};
  timeout.tv_sec = static_cast<time_t>(seconds);
  timeout.tv_usec = static_cast<suseconds_t>((seconds - std::floor(seconds)) * 1000000.0);
  (void)::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
}

bool writeAll(int fd, std::string_view bytes) {
  bool isSocket = true;
  while (!bytes.empty()) {
    // MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE; pipes and files fall back to write().
    ssize_t written = isSocket ? ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL)
                               : ::write(fd, bytes.data(), bytes.size());
    if (written < 0 && isSocket && errno == ENOTSOCK) {
      isSocket = false;
      continue;
    }
    if (written > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(written));
    } else if (written == 0) {
      return false;
    } else if (errno != EINTR) {
      return false;
    }
  }
  return true;
}

bool peerIsSameUser(int fd) {
  ucred credentials{};
  socklen_t length = sizeof credentials;
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 || length != sizeof credentials)
    return false;
  return credentials.uid == ::getuid();
}

}  // namespace pictavo::MCPSocket
