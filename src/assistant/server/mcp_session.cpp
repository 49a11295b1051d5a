#include "assistant/server/mcp_session.h"

#include "assistant/server/mcp_tools.h"
#include "platform/json/json_depth.h"

#include <QString>
#include <QTextBoundaryFinder>

#include <chrono>
#include <cmath>

namespace pictavo {

namespace {

const char* const serverInstructions =
    "Pictavo captures the user's screen. Coordinates are global points with the origin at the top-left of the "
    "main display and y going down; list_displays and list_windows report frames in the same space. Prefer a "
    "window or region capture over a whole screen when you only need part of it, and keep max_dimension low to "
    "save tokens. Every capture is visible to the user in Pictavo's history unless save_to_history is false.";

// The text of a top-level "id" member that is a number with a fraction or an exponent, as the line writes it.
class IDNumberText final : public nlohmann::json_sax<MCPValue> {
 public:
  std::optional<std::string> text;

  bool null() override { return true; }
  bool boolean(bool) override { return true; }
  bool number_integer(number_integer_t) override { return true; }
  bool number_unsigned(number_unsigned_t) override { return true; }
  bool number_float(number_float_t, const string_t& written) override {
    if (depth_ == 1 && key_ == "id") text = written;
    return true;
  }
  bool string(string_t&) override { return true; }
  bool binary(binary_t&) override { return true; }
  bool start_object(std::size_t) override { return enter(); }
  bool key(string_t& name) override {
    if (depth_ == 1) key_ = name;
    return true;
  }
  bool end_object() override { return leave(); }
  bool start_array(std::size_t) override { return enter(); }
  bool end_array() override { return leave(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

 private:
  bool enter() {
    ++depth_;
    key_.clear();
    return true;
  }
  bool leave() {
    --depth_;
    return true;
  }
  int depth_ = 0;
  std::string key_;
};

enum class RequestID { valid, invalid, notExact };

struct CheckedID {
  RequestID verdict;
  MCPValue echoed;  // what the answer carries
};

// The whole number a JSON number's text stands for, in plain decimal ("-25" for -2.5e1), or nothing when it has a
// fraction or more digits than any 64-bit integer.
std::optional<std::string> wholeNumberText(std::string_view written) {
  std::string sign, digits;
  std::size_t at = 0;
  if (at < written.size() && written[at] == '-') sign = "-", ++at;
  long exponent = 0;
  bool fraction = false;
  for (; at < written.size(); ++at) {
    const char c = written[at];
    if (c == '.') fraction = true;
    else if (c == 'e' || c == 'E') break;
    else digits += c, exponent -= fraction ? 1 : 0;
  }
  if (at < written.size()) {
    const std::string_view power = written.substr(at + 1);
    long value = 0;
    for (const char c : power)
      if (c >= '0' && c <= '9') value = std::min(value * 10 + (c - '0'), 1'000'000L);
    exponent += power.starts_with('-') ? -value : value;
  }
  digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size()));
  for (; exponent < 0 && !digits.empty(); ++exponent) {
    if (digits.back() != '0') return std::nullopt;
    digits.pop_back();
  }
  if (digits.empty()) return "0";
  if (exponent < 0 || long(digits.size()) + exponent > 20) return std::nullopt;
  return sign + digits + std::string(std::size_t(exponent), '0');
}

// Ids are echoed as they came: a text, or a whole number that is not a boolean. A whole number with a fraction
// or an exponent is echoed as written where writing it again gives it back (7.0); otherwise as the integer it
// equals (1E2 as 100, which a client reading JSON numbers matches to its request); one past 64 bits (1e308, an
// integer too long for 64 bits read as a double) is refused, as it would not come back as the client's number.
CheckedID requestID(const MCPValue& id, std::string_view line) {
  if (id.is_string() || id.is_number_integer()) return {RequestID::valid, id};
  if (!id.is_number_float()) return {RequestID::invalid, nullptr};
  const double value = id.get<double>();
  if (!std::isfinite(value) || std::trunc(value) != value) return {RequestID::invalid, nullptr};
  IDNumberText written;
  MCPValue::sax_parse(line, &written);
  if (written.text == MCPJSON::string(id)) return {RequestID::valid, id};
  // Read as a double, the number may have lost digits (-9223372036854775809 reads as -2^63): it comes back only
  // as the integer it was written as.
  const std::optional<std::string> whole = written.text ? wholeNumberText(*written.text) : std::nullopt;
  const auto exact = [&](auto integer) { return whole && *whole == std::to_string(integer); };
  // 2^63 and 2^64, exact as doubles.
  constexpr double signedEnd = 9223372036854775808.0, unsignedEnd = 18446744073709551616.0;
  if (value >= -signedEnd && value < signedEnd && exact(std::int64_t(value)))
    return {RequestID::valid, std::int64_t(value)};
  if (value >= 0 && value < unsignedEnd && exact(std::uint64_t(value))) return {RequestID::valid, std::uint64_t(value)};
  return {RequestID::notExact, nullptr};
}

bool isInvisibleScalar(char32_t scalar) {
  switch (QChar::category(scalar)) {
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Other_Surrogate:
    case QChar::Other_PrivateUse:
    case QChar::Other_NotAssigned:
      return true;
    default:
      return false;
  }
}

bool isTrimmedScalar(char32_t scalar) {
  if ((scalar >= 0x0A && scalar <= 0x0D) || scalar == 0x85) return true;
  switch (QChar::category(scalar)) {
    case QChar::Separator_Space:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
      return true;
    default:
      return false;
  }
}

}  // namespace

MCPSession::MCPSession(std::string serverVersion, Send send, CallTool callTool)
    : serverVersion_(std::move(serverVersion)), send_(std::move(send)), callTool_(std::move(callTool)) {}

std::string MCPSession::sanitizedClientName(const std::string& name) {
  const QList<uint> scalars = QString::fromStdString(name).toUcs4();
  std::u32string kept;
  for (uint scalar : scalars)
    if (!isInvisibleScalar(scalar)) kept.push_back(scalar);
  std::size_t begin = 0;
  std::size_t end = kept.size();
  while (begin < end && isTrimmedScalar(kept[begin])) ++begin;
  while (end > begin && isTrimmedScalar(kept[end - 1])) --end;
  const QString cleaned = QString::fromUcs4(kept.data() + begin, qsizetype(end - begin));

  QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, cleaned);
  int count = 0;
  qsizetype cut = cleaned.size();
  while (graphemes.toNextBoundary() != -1) {
    if (++count == largestClientName) {
      cut = graphemes.position();
      break;
    }
  }
  return cleaned.left(cut).toStdString();
}

std::string MCPSession::clientName() const {
  std::lock_guard guard(lock_);
  return clientName_;
}

bool MCPSession::clientReady() const {
  std::lock_guard guard(lock_);
  return clientReady_;
}

void MCPSession::handle(std::string_view line) {
  const std::size_t start = line.find_first_not_of(" \t\r");
  if (start == std::string_view::npos) return;

  const std::optional<MCPValue> parsed = MCPJSON::parse(line);
  if (!parsed) {
    // Valid JSON too deep to take is not called invalid.
    if (MCPValue::accept(line) && !json::nestsWithin(line, MCPJSON::maximumDepth))
      return sendError(MCPErrorCode::parseError,
                       "Parse error: the message nests deeper than " + std::to_string(MCPJSON::maximumDepth) +
                           " levels",
                       nullptr);
    return sendError(MCPErrorCode::parseError, "Parse error: not valid JSON", nullptr);
  }
  const MCPValue& message = *parsed;
  if (message.is_array())
    return sendError(MCPErrorCode::invalidRequest, "Batches aren't supported; send one message per line", nullptr);
  const auto version = message.is_object() ? message.find("jsonrpc") : message.end();
  if (!message.is_object() || version == message.end() || !version->is_string() || *version != "2.0")
    return sendError(MCPErrorCode::invalidRequest, "Invalid request: expected a JSON-RPC 2.0 object", nullptr);

  const auto method = message.find("method");
  const auto id = message.find("id");
  if (method != message.end() && method->is_string()) {
    if (id == message.end()) {
      if (*method == "notifications/initialized") {
        std::lock_guard guard(lock_);
        clientReady_ = true;
      }
      return;
    }
    const CheckedID checked = requestID(*id, line);
    switch (checked.verdict) {
      case RequestID::valid: break;
      case RequestID::invalid:
        return sendError(MCPErrorCode::invalidRequest, "Invalid request: id must be a string or an integer", nullptr);
      case RequestID::notExact:
        return sendError(MCPErrorCode::invalidRequest,
                         "Invalid request: id must be a string or an integer of at most 64 bits", nullptr);
    }
    const auto params = message.find("params");
    if (params != message.end() && !params->is_object())
      return sendError(MCPErrorCode::invalidParams, "Invalid params: expected an object", checked.echoed);
    return dispatch(method->get<std::string>(), params == message.end() ? MCPValue::object() : *params,
                    checked.echoed);
  }

  if (message.contains("result") || message.contains("error")) return;
  const MCPValue echoed = id != message.end() ? requestID(*id, line).echoed : MCPValue(nullptr);
  sendError(MCPErrorCode::invalidRequest, "Invalid request: missing method", echoed);
}

void MCPSession::handleOversize() {
  sendError(MCPErrorCode::invalidRequest,
            "Message too large (the limit is " + std::to_string(maxMessageBytes) + " bytes)", nullptr);
}

void MCPSession::dispatch(const std::string& method, const MCPValue& params, const MCPValue& id) {
  if (method == "initialize") {
    const auto requested = params.find("protocolVersion");
    if (requested == params.end() || !requested->is_string())
      return sendError(MCPErrorCode::invalidParams, "Invalid params: protocolVersion is required", id);
    std::string version(defaultVersion);
    for (std::string_view supported : supportedVersions)
      if (*requested == supported) version = std::string(supported);
    std::string name;
    const auto info = params.find("clientInfo");
    if (info != params.end() && info->is_object()) {
      const auto given = info->find("name");
      if (given != info->end() && given->is_string()) name = sanitizedClientName(given->get<std::string>());
    }
    {
      std::lock_guard guard(lock_);
      negotiatedVersion_ = version;
      if (!name.empty()) clientName_ = name;
    }
    return sendResult({{"protocolVersion", version},
                       {"capabilities", {{"tools", {{"listChanged", false}}}}},
                       {"serverInfo", {{"name", "pictavo"}, {"title", "Pictavo"}, {"version", serverVersion_}}},
                       {"instructions", serverInstructions}},
                      id);
  }
  if (method == "ping") return sendResult(MCPValue::object(), id);

  bool negotiated;
  {
    std::lock_guard guard(lock_);
    negotiated = negotiatedVersion_.has_value();
  }
  if (!negotiated) return sendError(MCPErrorCode::invalidRequest, "Send initialize before " + method, id);

  if (method == "tools/list") return sendResult({{"tools", MCPTools::catalog()}}, id);

  if (method == "tools/call") {
    const auto name = params.find("name");
    if (name == params.end() || !name->is_string())
      return sendError(MCPErrorCode::invalidParams, "Invalid params: name is required", id);
    const std::string tool = name->get<std::string>();
    if (!MCPTools::listedNames().contains(tool))
      return sendError(MCPErrorCode::invalidParams,
                       "Unknown tool: " + tool + ". Call tools/list for the available tools.", id);
    MCPValue arguments = MCPValue::object();
    const auto given = params.find("arguments");
    if (given != params.end() && !given->is_null()) {
      if (!given->is_object())
        return sendError(MCPErrorCode::invalidParams, "Invalid params: arguments must be an object", id);
      arguments = *given;
    }
    const std::string client = clientName();
    enterPending();
    callTool_(tool, arguments, client, [this, id](const MCPToolResult& result) {
      sendResult(result.callResult(), id);
      leavePending();
    });
    return;
  }

  sendError(MCPErrorCode::methodNotFound, "Method not found: " + method, id);
}

void MCPSession::sendResult(const MCPValue& result, const MCPValue& id) {
  send_(MCPJSON::data({{"id", id}, {"jsonrpc", "2.0"}, {"result", result}}));
}

void MCPSession::sendError(int code, const std::string& message, const MCPValue& id) {
  send_(MCPJSON::data({{"error", {{"code", code}, {"message", message}}}, {"id", id}, {"jsonrpc", "2.0"}}));
}

void MCPSession::enterPending() {
  std::lock_guard guard(pendingLock_);
  ++pending_;
}

void MCPSession::leavePending() {
  std::lock_guard guard(pendingLock_);
  --pending_;
  pendingChanged_.notify_all();
}

bool MCPSession::finish(double seconds) {
  std::unique_lock guard(pendingLock_);
  return pendingChanged_.wait_for(guard, std::chrono::duration<double>(seconds), [this] { return pending_ == 0; });
}

}  // namespace pictavo
