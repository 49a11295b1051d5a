#include "assistant/server/mcp_tool_result.h"

#include "platform/json/json_depth.h"

#include <cmath>

namespace pictavo {

namespace {

struct KindRow {
  MCPErrorKind kind;
  std::string_view raw;
  int status;
};

constexpr KindRow kindRows[] = {
    {MCPErrorKind::usage, "usage", 2},         {MCPErrorKind::permission, "permission", 3},
    {MCPErrorKind::disabled, "disabled", 4},   {MCPErrorKind::unreachable, "unreachable", 5},
    {MCPErrorKind::cancelled, "cancelled", 1}, {MCPErrorKind::failed, "failed", 1},
};

const KindRow& kindRow(MCPErrorKind kind) {
  for (const KindRow& row : kindRows)
    if (row.kind == kind) return row;
  return kindRows[5];
}

bool relayFlagIsTrue(const MCPValue& value) {
  if (value.is_boolean()) return value.get<bool>();
  const std::optional<double> number = MCPJSON::number(value);
  return number && *number == 1.0;
}

}  // namespace

std::string_view rawValue(MCPErrorKind kind) { return kindRow(kind).raw; }

std::optional<MCPErrorKind> mcpErrorKindFromRawValue(std::string_view text) {
  for (const KindRow& row : kindRows)
    if (row.raw == text) return row.kind;
  return std::nullopt;
}

int exitStatus(MCPErrorKind kind) { return kindRow(kind).status; }

std::string_view rawValue(MCPChannel channel) { return channel == MCPChannel::mcp ? "mcp" : "cli"; }

std::optional<MCPChannel> mcpChannelFromRawValue(std::string_view text) {
  if (text == "mcp") return MCPChannel::mcp;
  if (text == "cli") return MCPChannel::cli;
  return std::nullopt;
}

MCPToolResult::MCPToolResult(std::vector<MCPValue> content, bool isError,
                             std::optional<MCPErrorKind> errorKind)
    : content_(std::move(content)), isError_(isError) {
  if (isError_) errorKind_ = errorKind.value_or(MCPErrorKind::failed);
}

MCPToolResult MCPToolResult::text(const std::string& text) {
  return MCPToolResult({MCPValue{{"type", "text"}, {"text", text}}}, false);
}

MCPToolResult MCPToolResult::json(const MCPValue& value) {
  std::string written;
  try {
    written = value.dump(2, ' ', false, MCPValue::error_handler_t::strict);
  } catch (const nlohmann::json::exception&) {
    written.clear();
  }
  return text(written);
}

MCPToolResult MCPToolResult::error(const std::string& message, MCPErrorKind kind) {
  return MCPToolResult({MCPValue{{"type", "text"}, {"text", message}}}, true, kind);
}

MCPToolResult MCPToolResult::fromRelayReply(const std::optional<MCPValue>& reply) {
  const auto unreadable = [] { return error(MCPMessages::unreadableReply, MCPErrorKind::unreachable); };
  if (!reply || !reply->is_object()) return unreadable();
  const auto content = reply->find("content");
  if (content == reply->end() || !content->is_array()) return unreadable();
  for (const MCPValue& item : *content)
    if (!item.is_object()) return unreadable();
  std::vector<MCPValue> items(content->begin(), content->end());

  const auto flag = reply->find("isError");
  if (flag != reply->end() && relayFlagIsTrue(*flag)) {
    std::optional<MCPErrorKind> kind;
    const auto named = reply->find("errorKind");
    if (named != reply->end() && named->is_string()) kind = mcpErrorKindFromRawValue(named->get<std::string>());
    return MCPToolResult(std::move(items), true, kind.value_or(MCPErrorKind::failed));
  }
  return MCPToolResult(std::move(items), false);
}

std::string MCPToolResult::joinedText() const {
  std::string joined;
  bool first = true;
  for (const MCPValue& item : content_) {
    const auto text = item.find("text");
    if (text == item.end() || !text->is_string()) continue;
    if (!first) joined += '\n';
    joined += text->get<std::string>();
    first = false;
  }
  return joined;
}

MCPValue MCPToolResult::callResult() const {
  return MCPValue{{"content", MCPValue(content_)}, {"isError", isError_}};
}

MCPValue MCPToolResult::relayObject() const {
  MCPValue object = callResult();
  if (errorKind_) object["errorKind"] = std::string(rawValue(*errorKind_));
  return object;
}

namespace MCPMessages {
const std::string turnedOff =
    "Pictavo isn't allowing AI assistants or the command line right now. Ask the user to open Pictavo Settings › "
    "Automation and turn on \"Allow AI assistants and the command line\", then try again.";
const std::string recordingTurnedOff =
    "Screen recording from AI assistants is off. Ask the user to open Pictavo Settings › Automation and turn on "
    "\"Allow screen recording from AI assistants\", then try again.";
const std::string noScreenRecordingPermission =
    "Pictavo doesn't have screen capture permission, so it can't capture the screen. Ask the user to open "
    "their desktop's settings and turn on screen recording for Pictavo "
    "(Pictavo itself, not this assistant app), then quit and reopen Pictavo.";
const std::string notReachable =
    "Pictavo didn't respond. Make sure Pictavo is installed and open, and that \"Allow AI assistants and the "
    "command line\" is on in Pictavo Settings › Automation.";
const std::string windowListNeeded =
    "Listing windows needs an X11 session: Wayland shows no application the windows of others. "
    "Capture a display or an area instead.";
const std::string accessibilityNeeded =
    "Automatic scrolling needs an X11 session: Wayland lets no application scroll another. "
    "Ask the user to log in to an X11 session, "
    "then try again.";
const std::string connectionLost = "The connection to Pictavo was lost before it answered. Try again.";
const std::string unreadableReply = "Pictavo sent a response that couldn't be read. Try again.";
}  // namespace MCPMessages

namespace MCPJSON {

std::optional<std::string> written(const MCPValue& value) {
  try {
    return value.dump(-1, ' ', false, MCPValue::error_handler_t::strict);
  } catch (const nlohmann::json::exception&) {
    return std::nullopt;
  }
}

std::string string(const MCPValue& value) { return written(value).value_or("{}"); }

std::string data(const MCPValue& value) { return string(value); }

std::optional<MCPValue> parse(std::string_view bytes) {
  // Copying and writing a value recurse; a line of deep brackets would exhaust the stack there.
  if (!json::nestsWithin(bytes, maximumDepth)) return std::nullopt;
  MCPValue parsed = MCPValue::parse(bytes.begin(), bytes.end(), nullptr, false);
  if (parsed.is_discarded()) return std::nullopt;
  return parsed;
}

bool isBool(const MCPValue& value) { return value.is_boolean(); }

std::optional<double> number(const MCPValue& value) {
  if (!value.is_number()) return std::nullopt;
  const double d = value.get<double>();
  if (!std::isfinite(d)) return std::nullopt;
  return d;
}

}  // namespace MCPJSON
}  // namespace pictavo
