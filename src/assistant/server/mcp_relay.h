#pragma once

#include "assistant/server/mcp_tool_call.h"
#include "assistant/server/mcp_tool_result.h"
#include "assistant/server/running_application.h"

#include <expected>
#include <functional>
#include <optional>
#include <string>

namespace pictavo {

// Hands one tool call to the running application over the local socket: validates it here first, starts the
// application in the background when it is not running and assistants are allowed, sends one request line
// and reads one reply line. Every way this can fail becomes a tool result that can be shown unchanged.
class MCPRelay {
 public:
  static constexpr double retryInterval = 0.2;
  static constexpr std::int64_t largestReply = 100663296;

  explicit MCPRelay(std::string socketPath);

  // "Orbeni.AllowMCP"; nothing when no settings file is where this process's folders point.
  std::function<std::optional<bool>()> isEnabled = defaultIsEnabled;
  // Starts the application and gives a pidfd of the started process to watch (-1 when it can't be watched), or
  // the answer to give at once when nothing could be started.
  std::function<std::expected<int, std::string>()> launchApp = defaultLaunchApp;
  // Whether Pictavo is open for this home, asked only when the socket can't be where it listens.
  std::function<bool()> applicationIsRunning = applicationRunsForThisHome;
  double launchTimeout = 15.0;

  // Blocking; safe on several threads at once.
  MCPToolResult call(const std::string& tool, const MCPValue& arguments, const std::string& client,
                     MCPChannel channel) const;
  // A connected descriptor, or the answer that says why there is none.
  std::expected<int, MCPToolResult> connect() const;

  const std::string& socketPath() const { return socketPath_; }

  // The application's "Orbeni.AllowMCP", read afresh from the settings file both processes share.
  static std::optional<bool> defaultIsEnabled();
  // Starts this executable with "--mcp-launch" in a new session, detached; the application's single-instance
  // lock keeps a second copy from staying up. Nothing is started without a display to open on.
  static std::expected<int, std::string> defaultLaunchApp();
  // The request line's JSON, without its line end; none when a text in it is not UTF-8.
  static std::optional<std::string> requestLine(const std::string& tool, const MCPValue& arguments,
                                                const std::string& client, MCPChannel channel);
  // The answers when this process has no runtime folder, where the socket would be, with Pictavo open or not.
  static const std::string withoutRuntimeFolderOpenMessage;
  static const std::string withoutRuntimeFolderClosedMessage;
  // The answer when this process's folders (`folder`) hold no settings: not a switch that is off.
  static std::string settingsNotFoundMessage(const std::string& folder);
  // The answers when Pictavo could not be started from here, or quit before it listened.
  static const std::string withoutDisplayMessage;
  static const std::string launchEndedMessage;
  // The answer to a request that cannot be written.
  static const std::string unwritableRequestMessage;

 private:
  std::string socketPath_;
};

// The path of the running executable (/proc/self/exe), or nothing when it cannot be read.
std::optional<std::string> runningExecutablePath();

}  // namespace pictavo
