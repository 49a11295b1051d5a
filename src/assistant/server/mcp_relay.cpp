#include "assistant/server/mcp_relay.h"

#include "assistant/server/mcp_line_reader.h"
#include "assistant/server/mcp_socket.h"
#include "foundation/settings/app_settings.h"
#include "platform/paths/app_paths.h"

#include <chrono>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace pictavo {

namespace {

// Closes the connection on every way out of a call.
class RelayConnection {
 public:
  explicit RelayConnection(int fd) : fd_(fd) {}
  RelayConnection(const RelayConnection&) = delete;
  RelayConnection& operator=(const RelayConnection&) = delete;
  ~RelayConnection() { ::close(fd_); }
  int fd() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

std::optional<std::string> runningExecutablePath() {
  std::vector<char> buffer(4096);
  const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
  if (length <= 0 || std::size_t(length) >= buffer.size()) return std::nullopt;
  return std::string(buffer.data(), std::size_t(length));
}

MCPRelay::MCPRelay(std::string socketPath) : socketPath_(std::move(socketPath)) {}

const std::string MCPRelay::withoutRuntimeFolderMessage =
    "Pictavo was looked for only in its data folder: this assistant started Pictavo's server without "
    "XDG_RUNTIME_DIR, where Pictavo's connection is. Copy the configuration again in Pictavo Settings › Automation "
    "and paste it into the assistant's settings.";

const std::string MCPRelay::unwritableRequestMessage =
    "The request couldn't be sent: one of its texts isn't valid UTF-8.";

std::optional<std::string> MCPRelay::requestLine(const std::string& tool, const MCPValue& arguments,
                                                 const std::string& client, MCPChannel channel) {
  return MCPJSON::written(
      {{"arguments", arguments}, {"channel", std::string(rawValue(channel))}, {"client", client}, {"tool", tool}});
}

MCPToolResult MCPRelay::call(const std::string& tool, const MCPValue& arguments, const std::string& client,
                             MCPChannel channel) const {
  const std::expected<MCPToolCall, MCPArgumentError> validated = MCPToolCall::make(tool, arguments, channel);
  if (!validated) return MCPToolResult::error(validated.error().message, MCPErrorKind::usage);
  const std::optional<std::string> request = requestLine(tool, arguments, client, channel);
  if (!request) return MCPToolResult::error(unwritableRequestMessage, MCPErrorKind::usage);

  const std::optional<int> fd = connect();
  if (!fd) {
    if (!isEnabled()) return MCPToolResult::error(MCPMessages::turnedOff, MCPErrorKind::disabled);
    // Looked for only where this process's own environment points: without the runtime folder that is the
    // reason, and nothing was launched.
    if (AppPaths::runtimeFolderIsFallback())
      return MCPToolResult::error(withoutRuntimeFolderMessage, MCPErrorKind::unreachable);
    return MCPToolResult::error(MCPMessages::notReachable, MCPErrorKind::unreachable);
  }
  const RelayConnection connection(*fd);
  MCPSocket::setReceiveTimeout(connection.fd(), validated->relayTimeout());
  // A listener that turns the connection away answers and closes at once, perhaps before the request is all
  // written: its answer is still there to read.
  (void)MCPSocket::writeAll(connection.fd(), *request + '\n');
  MCPLineReader reader(connection.fd(), largestReply);
  const std::optional<MCPLineReader::Line> line = reader.readLine();
  const auto* message = line ? std::get_if<MCPLineReader::Message>(&*line) : nullptr;
  if (!message) return MCPToolResult::error(MCPMessages::connectionLost, MCPErrorKind::unreachable);
  return MCPToolResult::fromRelayReply(MCPJSON::parse(message->bytes));
}

std::optional<int> MCPRelay::connect() const {
  if (const std::optional<int> fd = MCPSocket::connect(socketPath_)) return fd;
  if (!isEnabled()) return std::nullopt;
  // Without the runtime folder the application that runs listens elsewhere, and one launched from here would
  // have no display to open on: waiting for it would only delay the answer.
  if (AppPaths::runtimeFolderIsFallback()) return std::nullopt;
  launchApp();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(launchTimeout);
  while (std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::duration<double>(retryInterval));
    if (const std::optional<int> fd = MCPSocket::connect(socketPath_)) return fd;
  }
  return std::nullopt;
}

bool MCPRelay::defaultIsEnabled() {
  // Every read goes to the shared settings file, so a change the application made a moment ago is seen.
  return AppSettings::shared().allowMCP();
}

void MCPRelay::defaultLaunchApp() {
  const std::optional<std::string> executable = runningExecutablePath();
  if (!executable) return;
  const std::string flag = "--mcp-launch";
  char* const argv[] = {const_cast<char*>(executable->c_str()), const_cast<char*>(flag.c_str()), nullptr};

  // Fork twice so the application is nobody's child here and leaves no zombie behind; only async-signal-safe
  // calls between fork and exec.
  const pid_t child = ::fork();
  if (child < 0) return;
  if (child == 0) {
    ::setsid();
    const pid_t grandchild = ::fork();
    if (grandchild != 0) ::_exit(grandchild < 0 ? 1 : 0);
    const int null = ::open("/dev/null", O_RDWR);
    if (null >= 0) {
      ::dup2(null, STDIN_FILENO);
      ::dup2(null, STDOUT_FILENO);
      ::dup2(null, STDERR_FILENO);
      if (null > STDERR_FILENO) ::close(null);
    }
    ::execv(argv[0], argv);
    ::_exit(127);
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace pictavo
