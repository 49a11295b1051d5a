#include "assistant/server/mcp_listener.h"

#include "assistant/server/mcp_line_reader.h"
#include "assistant/server/mcp_socket.h"
#include "assistant/server/mcp_tool_call.h"
#include "assistant/server/mcp_tool_result.h"
#include "platform/files/short_socket_path.h"
#include "platform/paths/app_paths.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pictavo {

namespace {

MCPListenerError systemCallError(const char* call) {
  const int code = errno;
  return {code, std::string(call) + ": " + std::strerror(code)};
}

std::string listenerReplyLine(const std::string& message) {
  return MCPJSON::data(MCPToolResult::error(message, MCPErrorKind::failed).relayObject());
}

}  // namespace

const std::string MCPListener::tooLargeMessage = "The request was too large.";
const std::string MCPListener::busyMessage =
    "Too many connections to Pictavo are open at once. Try again in a few seconds.";
const std::string MCPListener::timedOutMessage = "Pictavo didn't finish the request in time. Try again.";
const std::string MCPListener::droppedMessage =
    "Pictavo stopped working on the request before it answered. Try again.";

// One request's answer, waited for by the connection's thread.
struct MCPListener::ReplySlot {
  std::mutex mutex;
  std::condition_variable changed;
  std::optional<std::string> reply;
  bool dropped = false;
  bool stopping = false;
};

// Shared by every copy of a reply closure: when the last copy goes away unanswered, the request was dropped.
class MCPListener::ReplyToken {
 public:
  explicit ReplyToken(std::shared_ptr<ReplySlot> slot) : slot_(std::move(slot)) {}
  ReplyToken(const ReplyToken&) = delete;
  ReplyToken& operator=(const ReplyToken&) = delete;
  ~ReplyToken() {
    std::lock_guard guard(slot_->mutex);
    if (!slot_->reply) slot_->dropped = true;
    slot_->changed.notify_all();
  }
  void deliver(const std::string& line) {
    std::lock_guard guard(slot_->mutex);
    if (slot_->reply || slot_->dropped) return;
    slot_->reply = line;
    slot_->changed.notify_all();
  }

 private:
  std::shared_ptr<ReplySlot> slot_;
};

std::shared_ptr<MCPListener> MCPListener::make(std::string path, Handler handler) {
  return std::shared_ptr<MCPListener>(new MCPListener(std::move(path), std::move(handler)));
}

MCPListener::MCPListener(std::string path, Handler handler) : path_(std::move(path)), handler_(std::move(handler)) {}

MCPListener::~MCPListener() { stop(); }

bool MCPListener::isListening() const {
  std::lock_guard guard(lock_);
  return listening_;
}

double MCPListener::defaultReplyTimeLimit(const std::string& request) {
  double limit = 90;
  if (const std::optional<MCPValue> parsed = MCPJSON::parse(request); parsed && parsed->is_object()) {
    // Any member may be missing or of another type: the request comes from outside.
    const MCPValue tool = parsed->value("tool", MCPValue());
    const MCPValue arguments = parsed->value("arguments", MCPValue::object());
    const MCPValue channelName = parsed->value("channel", MCPValue());
    const std::optional<MCPChannel> channel =
        channelName.is_string() ? mcpChannelFromRawValue(channelName.get<std::string>()) : std::nullopt;
    if (tool.is_string() && channel)
      if (const auto call = MCPToolCall::make(tool.get<std::string>(), arguments, *channel))
        limit = call->toolTimeLimit();
  }
  return limit + MCPToolCall::relayMargin / 2;
}

std::expected<void, MCPListenerError> MCPListener::start() {
  std::lock_guard guard(lock_);
  if (listening_) return {};

  const std::filesystem::path folder = std::filesystem::path(path_).parent_path();
  if (PosixResult<> made = AppPaths::ensurePrivateFolder(folder); !made)
    return std::unexpected(MCPListenerError{made.error().code, made.error().message()});

  // A deep runtime folder (a long data folder without a session runtime folder) is bound through its alias.
  const ShortSocketPath reachable(path_, MCPSocket::maxPathBytes);
  const std::optional<MCPSocket::Address> address = MCPSocket::address(reachable.path());
  if (!address) return std::unexpected(MCPListenerError{ENAMETOOLONG, "The socket path is too long: " + path_});

  // The lock tells a live listener from a socket file left behind by one that ended.
  const std::string lockPath = MCPSocket::lockPath(path_);
  const int lockFd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (lockFd < 0) return std::unexpected(systemCallError("open"));
  if (::flock(lockFd, LOCK_EX | LOCK_NB) != 0) {
    const int code = errno;
    ::close(lockFd);
    if (code == EWOULDBLOCK)
      return std::unexpected(MCPListenerError{EADDRINUSE, "Another Pictavo is already listening at " + path_});
    errno = code;
    return std::unexpected(systemCallError("flock"));
  }
  const auto fail = [&](MCPListenerError error) {
    ::close(lockFd);
    return std::unexpected(std::move(error));
  };

  struct stat existing {};
  if (::lstat(path_.c_str(), &existing) == 0) {
    if (!S_ISSOCK(existing.st_mode)) return fail({EEXIST, "Something else is at " + path_});
    ::unlink(path_.c_str());
  }

  const int fd = MCPSocket::makeSocket();
  if (fd < 0) return fail(systemCallError("socket"));
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&address->address), address->length) != 0) {
    MCPListenerError error = systemCallError("bind");
    ::close(fd);
    return fail(std::move(error));
  }
  ::chmod(path_.c_str(), 0600);
  struct stat bound {};
  const std::uint64_t inode = ::lstat(path_.c_str(), &bound) == 0 ? std::uint64_t(bound.st_ino) : 0;
  if (::listen(fd, backlog) != 0) {
    MCPListenerError error = systemCallError("listen");
    ::close(fd);
    ::unlink(path_.c_str());
    return fail(std::move(error));
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);

  int wake[2];
  if (::pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0) {
    MCPListenerError error = systemCallError("pipe");
    ::close(fd);
    ::unlink(path_.c_str());
    return fail(std::move(error));
  }

  listenFd_ = fd;
  lockFd_ = lockFd;
  wakeRead_ = wake[0];
  wakeWrite_ = wake[1];
  socketInode_ = inode;
  stopping_ = false;
  listening_ = true;
  acceptThread_ = std::thread([this] { acceptLoop(); });
  return {};
}

void MCPListener::acceptLoop() {
  for (;;) {
    pollfd watched[2] = {{listenFd_, POLLIN, 0}, {wakeRead_, POLLIN, 0}};
    const int ready = ::poll(watched, 2, -1);
    if (ready < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (watched[1].revents != 0) return;
    if (watched[0].revents != 0) acceptPending();
  }
}

void MCPListener::acceptPending() {
  for (;;) {
    const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (!MCPSocket::peerIsSameUser(fd)) {
      ::close(fd);
      continue;
    }
    bool admitted = false;
    {
      std::lock_guard guard(lock_);
      admitted = connections_.size() < maxConnections && !stopping_;
      if (admitted) connections_.emplace(fd, nullptr);
    }
    if (!admitted) {
      // A fresh connection's buffer takes this short line without blocking.
      const std::string line = listenerReplyLine(busyMessage) + '\n';
      (void)::send(fd, line.data(), line.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
      ::close(fd);
      continue;
    }
    // The connection's thread keeps the listener alive; this thread never holds the last reference.
    std::shared_ptr<MCPListener> self = weak_from_this().lock();
    if (!self) {
      std::lock_guard guard(lock_);
      connections_.erase(fd);
      ::close(fd);
      continue;
    }
    std::thread([self = std::move(self), fd] { self->serve(fd); }).detach();
  }
}

void MCPListener::serve(int fd) {
  MCPLineReader reader(fd, largestRequest);
  reader.setLineTimeLimit(requestTimeLimit);
  while (const std::optional<MCPLineReader::Line> line = reader.readLine()) {
    const auto* message = std::get_if<MCPLineReader::Message>(&*line);
    if (!message) {
      (void)MCPSocket::writeAll(
          fd, MCPJSON::data(MCPToolResult::error(tooLargeMessage, MCPErrorKind::failed).callResult()) + '\n');
      break;
    }

    auto slot = std::make_shared<ReplySlot>();
    {
      std::lock_guard guard(lock_);
      if (stopping_) break;
      connections_[fd] = slot;
    }
    const double limit = replyTimeLimit(message->bytes);
    {
      auto token = std::make_shared<ReplyToken>(slot);
      handler_(message->bytes, [token](const std::string& reply) { token->deliver(reply); });
    }

    std::string answer;
    {
      std::unique_lock guard(slot->mutex);
      const bool settled = slot->changed.wait_for(guard, std::chrono::duration<double>(limit), [&] {
        return slot->reply.has_value() || slot->dropped || slot->stopping;
      });
      if (slot->stopping && !slot->reply) break;
      if (slot->reply)
        answer = *slot->reply;
      else
        answer = listenerReplyLine(settled ? droppedMessage : timedOutMessage);
      // A late answer after this point is discarded.
      slot->dropped = true;
    }
    if (!MCPSocket::writeAll(fd, answer + '\n')) break;
  }

  std::lock_guard guard(lock_);
  connections_.erase(fd);
  ::close(fd);
  connectionsChanged_.notify_all();
}

void MCPListener::stop() {
  std::uint64_t inode = 0;
  {
    std::lock_guard guard(lock_);
    if (!listening_) return;
    listening_ = false;
    stopping_ = true;
    inode = socketInode_;
    socketInode_ = 0;
    const char wake = 1;
    (void)::write(wakeWrite_, &wake, 1);
  }
  if (acceptThread_.joinable()) acceptThread_.join();

  {
    std::unique_lock guard(lock_);
    ::close(listenFd_);
    ::close(wakeRead_);
    ::close(wakeWrite_);
    listenFd_ = wakeRead_ = wakeWrite_ = -1;
    // Connections are removed under this lock before they are closed, so no descriptor here is stale.
    for (auto& [fd, slot] : connections_) {
      ::shutdown(fd, SHUT_RDWR);
      if (slot) {
        std::lock_guard slotGuard(slot->mutex);
        slot->stopping = true;
        slot->changed.notify_all();
      }
    }
    // The woken connections only write to a shut-down socket and close; a handler that blocks its caller
    // is not waited for beyond this.
    connectionsChanged_.wait_for(guard, std::chrono::seconds(2), [this] { return connections_.empty(); });
  }

  struct stat current {};
  if (inode != 0 && ::lstat(path_.c_str(), &current) == 0 && std::uint64_t(current.st_ino) == inode)
    ::unlink(path_.c_str());
  std::lock_guard guard(lock_);
  ::close(lockFd_);
  lockFd_ = -1;
}

}  // namespace pictavo
