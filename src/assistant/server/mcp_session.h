#pragma once

#include "assistant/server/mcp_tool_result.h"

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

namespace pictavo {

// The protocol core of the stdio helper: answers JSON-RPC 2.0 ("initialize", "ping", "tools/list", every error)
// and hands "tools/call" to its owner. It sees only byte strings, so any owner can drive it.
class MCPSession {
 public:
  // One serialised message without its line end; must be safe to call from any thread.
  using Send = std::function<void(const std::string& message)>;
  using Completion = std::function<void(const MCPToolResult&)>;
  // Starts one tool call and returns at once; the completion may run on any thread.
  using CallTool = std::function<void(const std::string& name, const MCPValue& arguments,
                                      const std::string& client, Completion completion)>;

  static constexpr std::size_t maxMessageBytes = 4194304;
  static constexpr std::string_view defaultVersion = "2025-06-18";
  static constexpr std::string_view supportedVersions[] = {"2025-06-18", "2025-03-26", "2024-11-05"};
  static constexpr int largestClientName = 60;

  MCPSession(std::string serverVersion, Send send, CallTool callTool);

  // One line, without its line end. Writes zero or one message now; a tool call answers later.
  void handle(std::string_view line);
  void handleOversize();
  // Waits until no tool call is pending or `seconds` have passed; true when none is pending.
  bool finish(double seconds);

  // Drops invisible scalars, trims white space and keeps the first 60 user-perceived characters.
  static std::string sanitizedClientName(const std::string& name);

  std::string clientName() const;
  bool clientReady() const;

 private:
  void dispatch(const std::string& method, const MCPValue& params, const MCPValue& id);
  void sendResult(const MCPValue& result, const MCPValue& id);
  void sendError(int code, const std::string& message, const MCPValue& id);
  void enterPending();
  void leavePending();

  std::string serverVersion_;
  Send send_;
  CallTool callTool_;

  mutable std::mutex lock_;
  std::optional<std::string> negotiatedVersion_;
  std::string clientName_ = "AI assistant";
  bool clientReady_ = false;

  std::mutex pendingLock_;
  std::condition_variable pendingChanged_;
  int pending_ = 0;
};

}  // namespace pictavo
