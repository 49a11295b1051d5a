#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pictavo {

using MCPValue = nlohmann::json;

// Why a tool call failed; the command line turns it into its exit status.
enum class MCPErrorKind { usage, permission, disabled, unreachable, cancelled, failed };

std::string_view rawValue(MCPErrorKind kind);
std::optional<MCPErrorKind> mcpErrorKindFromRawValue(std::string_view text);
int exitStatus(MCPErrorKind kind);

// Where a request came from: an assistant through the stdio helper, or the `pictavo` command.
enum class MCPChannel { mcp, cli };

std::string_view rawValue(MCPChannel channel);
std::optional<MCPChannel> mcpChannelFromRawValue(std::string_view text);

// The result of one tool call: content items, the failure flag and, for failures, the kind.
class MCPToolResult {
 public:
  MCPToolResult(std::vector<MCPValue> content, bool isError,
                std::optional<MCPErrorKind> errorKind = std::nullopt);
  // Decodes a relay reply line; anything that is not the reply shape reads as an unreadable answer.
  static MCPToolResult fromRelayReply(const std::optional<MCPValue>& reply);

  static MCPToolResult text(const std::string& text);
  // The value's JSON text, pretty-printed with sorted keys.
  static MCPToolResult json(const MCPValue& value);
  static MCPToolResult error(const std::string& message, MCPErrorKind kind = MCPErrorKind::failed);

  const std::vector<MCPValue>& content() const { return content_; }
  bool isError() const { return isError_; }
  std::optional<MCPErrorKind> errorKind() const { return errorKind_; }

  // The text items joined by one line feed.
  std::string joinedText() const;
  // {"content", "isError"}: the result of a "tools/call" answer.
  MCPValue callResult() const;
  // callResult plus "errorKind" when there is one: the relay reply.
  MCPValue relayObject() const;

  bool operator==(const MCPToolResult&) const = default;

 private:
  std::vector<MCPValue> content_;
  bool isError_ = false;
  std::optional<MCPErrorKind> errorKind_;
};

// The fixed failure texts the relay and the toolbox's gates send.
namespace MCPMessages {
extern const std::string turnedOff;
extern const std::string recordingTurnedOff;
extern const std::string noScreenRecordingPermission;
extern const std::string notReachable;
extern const std::string accessibilityNeeded;
extern const std::string windowListNeeded;
extern const std::string connectionLost;
extern const std::string unreadableReply;
}  // namespace MCPMessages

namespace MCPErrorCode {
inline constexpr int parseError = -32700;
inline constexpr int invalidRequest = -32600;
inline constexpr int methodNotFound = -32601;
inline constexpr int invalidParams = -32602;
}  // namespace MCPErrorCode

// JSON as every line of the assistant server is written: compact, keys in code-point order, "/" as is.
namespace MCPJSON {
// None when the value cannot be written: a text in it is not UTF-8.
std::optional<std::string> written(const MCPValue& value);
// "{}" when the value cannot be written.
std::string string(const MCPValue& value);
std::string data(const MCPValue& value);
inline constexpr int maximumDepth = 256;
// Top-level fragments are accepted; invalid JSON, or JSON nested deeper than maximumDepth, gives nothing.
std::optional<MCPValue> parse(std::string_view bytes);
bool isBool(const MCPValue& value);
// The value as a double when it is a finite JSON number (never a boolean).
std::optional<double> number(const MCPValue& value);
}  // namespace MCPJSON

}  // namespace pictavo
