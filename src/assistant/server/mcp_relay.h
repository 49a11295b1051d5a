#pragma once

#include "assistant/server/mcp_tool_call.h"
#include "assistant/server/mcp_tool_result.h"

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

  std::function<bool()> isEnabled = defaultIsEnabled;
  std::function<void()> launchApp = defaultLaunchApp;
  double launchTimeout = 15.0;

  // Blocking; safe on several threads at once.
  MCPToolResult call(const std::string& tool, const MCPValue& arguments, const std::string& client,
                     MCPChannel channel) const;
  std::optional<int> connect() const;

  const std::string& socketPath() const { return socketPath_; }

  // The application's "Orbeni.AllowMCP", read afresh from the settings file both processes share.
  static bool defaultIsEnabled();
  // Starts this executable with "--mcp-launch" in a new session, detached; the application's single-instance
  // lock keeps a second copy from staying up.
  static void defaultLaunchApp();
  // The request line's JSON, without its line end; none when a text in it is not UTF-8.
  static std::optional<std::string> requestLine(const std::string& tool, const MCPValue& arguments,
                                                const std::string& client, MCPChannel channel);
  // Added to the not-reachable answer when this process has no runtime folder, where the socket would be.
  static const std::string withoutRuntimeFolderMessage;
  // The answer to a request that cannot be written.
  static const std::string unwritableRequestMessage;

 private:
  std::string socketPath_;
};

// The path of the running executable (/proc/self/exe), or nothing when it cannot be read.
std::optional<std::string> runningExecutablePath();

}  // namespace pictavo
