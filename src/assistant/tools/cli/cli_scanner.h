#pragma once

#include "assistant/server/mcp_tool_result.h"

#include <expected>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace pictavo::PictavoCLI {

// A refused command line: a whole sentence, and the command whose options were read (for the hint).
struct UsageError {
  std::string message;
  std::optional<std::string> command;
  bool operator==(const UsageError&) const = default;
};

// Anything else met while reading the command line (a file that can't be read): printed without a hint.
struct FileError {
  std::string description;
  bool operator==(const FileError&) const = default;
};

using ParseError = std::variant<UsageError, FileError>;

// The words of one command split into flags, option values, positional words and a help request.
struct Scanned {
  std::set<std::string> flags;
  std::map<std::string, std::string> values;
  std::vector<std::string> positionals;
  bool help = false;
  bool operator==(const Scanned&) const = default;
};

using Words = std::vector<std::string>;
using Names = std::set<std::string, std::less<>>;

// The single-letter names: o output, h help, n limit, q query.
const std::map<std::string, std::string, std::less<>>& shortOptions();

std::expected<Scanned, UsageError> scan(const Words& words, const Names& flags, const Names& valueOptions,
                                        const std::optional<std::string>& command);
std::expected<void, UsageError> rejectExtraArguments(const Words& positionals, const std::string& command);
// Stores the option's value under `key` as a signed 64-bit whole number; nothing happens when it is absent.
std::expected<void, UsageError> wholeNumber(const std::map<std::string, std::string>& values, const std::string& option,
                                            MCPValue& into, const std::string& key, const std::string& command);

// The whole text as the C library's text-to-number conversion reads it, whatever the user's locale.
std::optional<double> fullDouble(std::string_view text);
// An optional sign and ASCII digits that fit a signed 64-bit integer.
std::optional<std::int64_t> parseWholeNumber(std::string_view text);

}  // namespace pictavo::PictavoCLI
