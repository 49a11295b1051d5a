#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <sys/socket.h>
#include <sys/un.h>

namespace pictavo {

// The local Unix-domain socket through which the helper and the command line reach the application.
namespace MCPSocket {

// Longest socket path in UTF-8 bytes: the same limit on every platform the socket has lived on.
inline constexpr std::size_t maxPathBytes = 103;

struct Address {
  sockaddr_un address{};
  socklen_t length = 0;
};

// $XDG_RUNTIME_DIR/Orbeni/mcp.sock (Application Support when the runtime folder is unset).
std::string path();
// The lock a listener holds while it owns the socket path: the socket path followed by ".lock".
std::string lockPath(const std::string& socketPath);

std::optional<Address> address(const std::string& path);
// A new Unix-domain stream socket (close-on-exec); negative when the call fails.
int makeSocket();
// One attempt; no descriptor stays open on failure.
std::optional<int> connect(const std::string& path);
void setReceiveTimeout(int fd, double seconds);
// Writes every byte, retrying short writes and EINTR. A peer that went away gives false, never SIGPIPE.
bool writeAll(int fd, std::string_view bytes);
// True when the connected peer runs as this process's real user.
bool peerIsSameUser(int fd);

}  // namespace MCPSocket
}  // namespace pictavo
