#include "assistant/server/mcp_relay.h"

#include "assistant/server/mcp_line_reader.h"
#include "assistant/server/mcp_socket.h"
#include "foundation/settings/app_settings.h"
#include "platform/defaults/user_defaults.h"
#include "platform/paths/app_paths.h"

#include <QScopeGuard>

#include <chrono>
#include <thread>
#include <vector>

#include <cstdlib>
#include <filesystem>

#include <fcntl.h>
#include <poll.h>
#include <sys/syscall.h>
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

const std::string MCPRelay::withoutRuntimeFolderOpenMessage =
    "Pictavo is open, but this assistant started Pictavo's server without XDG_RUNTIME_DIR, where Pictavo's "
    "connection is, so it can't reach Pictavo. Copy the configuration again in Pictavo Settings › Automation and "
    "paste it into the assistant's settings.";

const std::string MCPRelay::withoutRuntimeFolderClosedMessage =
    "Pictavo isn't open, and this assistant started Pictavo's server without XDG_RUNTIME_DIR, where Pictavo's "
    "connection is, so it could reach Pictavo neither now nor once it is open. Copy the configuration again in "
    "Pictavo Settings › Automation and paste it into the assistant's settings.";

std::string MCPRelay::settingsNotFoundMessage(const std::string& folder) {
  return "No Pictavo settings were found in " + folder +
         ", so Pictavo doesn't allow AI assistants or the command line from here yet. Ask the user to open Pictavo "
         "Settings › Automation and turn on \"Allow AI assistants and the command line\"; when it is on already, "
         "Pictavo keeps its settings elsewhere: copy the configuration there again and paste it into the "
         "assistant's settings.";
}

const std::string MCPRelay::withoutDisplayMessage =
    "Pictavo isn't open, and this assistant started Pictavo's server without a display (DISPLAY or "
    "WAYLAND_DISPLAY), so it can't open Pictavo. Ask the user to open Pictavo, or copy the configuration again "
    "in Pictavo Settings › Automation and paste it into the assistant's settings.";

const std::string MCPRelay::launchEndedMessage =
    "Pictavo was started but closed again before it answered. Ask the user to open Pictavo, then try again.";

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

  const std::expected<int, MCPToolResult> fd = connect();
  if (!fd) return fd.error();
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

std::expected<int, MCPToolResult> MCPRelay::connect() const {
  if (const std::optional<int> fd = MCPSocket::connect(socketPath_)) return *fd;
  // Looked for only where this process's own environment points: without the runtime folder that is the
  // reason, whatever the settings found there say, and nothing is launched that could not be reached either.
  if (AppPaths::runtimeFolderIsFallback())
    return std::unexpected(MCPToolResult::error(
        applicationIsRunning() ? withoutRuntimeFolderOpenMessage : withoutRuntimeFolderClosedMessage,
        MCPErrorKind::unreachable));
  const std::optional<bool> enabled = isEnabled();
  if (!enabled)
    return std::unexpected(
        MCPToolResult::error(settingsNotFoundMessage(AppPaths::configFolder().string()), MCPErrorKind::disabled));
  if (!*enabled) return std::unexpected(MCPToolResult::error(MCPMessages::turnedOff, MCPErrorKind::disabled));
  const std::expected<int, std::string> launched = launchApp();
  if (!launched) return std::unexpected(MCPToolResult::error(launched.error(), MCPErrorKind::unreachable));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(launchTimeout);
  const auto closeWatch = qScopeGuard([&] {
    if (*launched >= 0) ::close(*launched);
  });
  while (std::chrono::steady_clock::now() < deadline) {
    // The started process ending is seen at once: there is nothing left to wait for but one last look.
    bool ended = false;
    if (*launched >= 0) {
      pollfd watch{*launched, POLLIN, 0};
      ended = ::poll(&watch, 1, int(retryInterval * 1000)) > 0;
    } else {
      std::this_thread::sleep_for(std::chrono::duration<double>(retryInterval));
    }
    if (const std::optional<int> fd = MCPSocket::connect(socketPath_)) return *fd;
    if (ended) return std::unexpected(MCPToolResult::error(launchEndedMessage, MCPErrorKind::unreachable));
  }
  if (!isEnabled().value_or(false))
    return std::unexpected(MCPToolResult::error(MCPMessages::turnedOff, MCPErrorKind::disabled));
  return std::unexpected(MCPToolResult::error(MCPMessages::notReachable, MCPErrorKind::unreachable));
}

std::optional<bool> MCPRelay::defaultIsEnabled() {
  std::error_code error;
  if (!std::filesystem::exists(UserDefaults::standard().file(), error)) return std::nullopt;
  // Every read goes to the shared settings file, so a change the application made a moment ago is seen.
  return AppSettings::shared().allowMCP();
}

std::expected<int, std::string> MCPRelay::defaultLaunchApp() {
  const auto shown = [](const char* name) {
    const char* value = std::getenv(name);
    return value && value[0] != '\0';
  };
  // Started where no display is, the application could only quit.
  if (!shown("DISPLAY") && !shown("WAYLAND_DISPLAY")) return std::unexpected(withoutDisplayMessage);
  const std::optional<std::string> executable = runningExecutablePath();
  if (!executable) return std::unexpected(launchEndedMessage);
  const std::string flag = "--mcp-launch";
  char* const argv[] = {const_cast<char*>(executable->c_str()), const_cast<char*>(flag.c_str()), nullptr};
  // The middle process tells the started one's id through this pipe, so that its end can be watched.
  int started[2];
  if (::pipe2(started, O_CLOEXEC) != 0) return std::unexpected(launchEndedMessage);

  // Fork twice so the application is nobody's child here and leaves no zombie behind; only async-signal-safe
  // calls between fork and exec.
  const pid_t child = ::fork();
  if (child < 0) {
    ::close(started[0]);
    ::close(started[1]);
    return std::unexpected(launchEndedMessage);
  }
  if (child == 0) {
    ::setsid();
    const pid_t grandchild = ::fork();
    if (grandchild != 0) {
      if (grandchild > 0) (void)!::write(started[1], &grandchild, sizeof grandchild);
      ::_exit(grandchild < 0 ? 1 : 0);
    }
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
  ::close(started[1]);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  pid_t application = 0;
  ssize_t read = 0;
  while ((read = ::read(started[0], &application, sizeof application)) < 0 && errno == EINTR) {
  }
  ::close(started[0]);
  if (read != ssize_t(sizeof application)) return std::unexpected(launchEndedMessage);
  // Without a pidfd (an older kernel) the wait runs its full length.
  const int watch = int(::syscall(SYS_pidfd_open, application, 0));
  return watch >= 0 ? watch : -1;
}

}  // namespace pictavo
