#include "platform/json/json_depth.h"

#include <nlohmann/json.hpp>

namespace pictavo::json {
namespace {

// Where the string that opens at `at` ends (one past its closing quote).
std::size_t stringEnd(std::string_view text, std::size_t at) {
  for (std::size_t i = at + 1; i < text.size(); ++i) {
    if (text[i] == '\\') ++i;
    else if (text[i] == '"') return i + 1;
  }
  return text.size();
}

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::size_t skipSpace(std::string_view text, std::size_t at) {
  while (at < text.size() && isSpace(text[at])) ++at;
  return at;
}

// Where the value that starts at `at` ends: at the first ',' or '}' outside any string, array or object.
std::size_t valueEnd(std::string_view text, std::size_t at) {
  int depth = 0;
  while (at < text.size()) {
    const char c = text[at];
    if (c == '"') {
      at = stringEnd(text, at);
      continue;
    }
    if (c == '{' || c == '[') ++depth;
    else if (c == '}' || c == ']') {
      if (depth == 0) return at;
      --depth;
    } else if (c == ',' && depth == 0) {
      return at;
    }
    ++at;
  }
  return at;
}

}  // namespace

bool nestsWithin(std::string_view text, int limit) {
  int depth = 0;
  bool inString = false, escaped = false;
  for (const char c : text) {
    if (inString) {
      if (escaped)
        escaped = false;
      else if (c == '\\')
        escaped = true;
      else if (c == '"')
        inString = false;
      continue;
    }
    if (c == '"') {
      inString = true;
    } else if (c == '{' || c == '[') {
      if (++depth > limit) return false;
    } else if (c == '}' || c == ']') {
      --depth;
    }
  }
  return true;
}

std::optional<std::vector<std::pair<std::string, std::string_view>>> objectMembers(std::string_view text) {
  std::size_t at = skipSpace(text, 0);
  if (at >= text.size() || text[at] != '{') return std::nullopt;
  std::vector<std::pair<std::string, std::string_view>> members;
  at = skipSpace(text, at + 1);
  while (at < text.size() && text[at] == '"') {
    const std::size_t keyEnd = stringEnd(text, at);
    const auto key = nlohmann::json::parse(text.substr(at, keyEnd - at), nullptr, false);
    if (!key.is_string()) return std::nullopt;
    const std::size_t valueStart = skipSpace(text, skipSpace(text, keyEnd) + 1);  // past the ':'
    std::size_t end = valueEnd(text, valueStart);
    std::size_t trimmed = end;
    while (trimmed > valueStart && isSpace(text[trimmed - 1])) --trimmed;
    members.emplace_back(key.get<std::string>(), text.substr(valueStart, trimmed - valueStart));
    at = end < text.size() && text[end] == ',' ? skipSpace(text, end + 1) : end;
  }
  return members;
}

}  // namespace pictavo::json
