#include "assistant/tools/cli/cli_scanner.h"

#include <cerrno>
#include <charconv>
#include <clocale>
#include <cstdlib>

#include <locale.h>

namespace pictavo::PictavoCLI {

const std::map<std::string, std::string, std::less<>>& shortOptions() {
  static const std::map<std::string, std::string, std::less<>> table = {
      {"o", "output"}, {"h", "help"}, {"n", "limit"}, {"q", "query"}};
  return table;
}

std::optional<double> fullDouble(std::string_view text) {
  static const locale_t cLocale = ::newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
  if (text.empty()) return std::nullopt;
  const std::string copy(text);  // strtod needs the terminating NUL; an embedded one ends the number early.
  char* end = nullptr;
  const double value = ::strtod_l(copy.c_str(), &end, cLocale);
  if (end != copy.c_str() + copy.size()) return std::nullopt;
  return value;
}

std::optional<std::int64_t> parseWholeNumber(std::string_view text) {
  std::string_view digits = text;
  bool negative = false;
  if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
    negative = digits.front() == '-';
    digits.remove_prefix(1);
  }
  if (digits.empty()) return std::nullopt;
  for (const char c : digits)
    if (c < '0' || c > '9') return std::nullopt;
  // Read with the sign so that the most negative value still fits.
  const std::string signedDigits = (negative ? "-" : "") + std::string(digits);
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(signedDigits.data(), signedDigits.data() + signedDigits.size(), value);
  if (error != std::errc() || end != signedDigits.data() + signedDigits.size()) return std::nullopt;
  return value;
}

std::expected<Scanned, UsageError> scan(const Words& words, const Names& flags, const Names& valueOptions,
                                        const std::optional<std::string>& command) {
  Scanned scanned;
  bool positionalOnly = false;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string& word = words[i];
    if (positionalOnly || word == "-" || !word.starts_with("-") || fullDouble(word)) {
      scanned.positionals.push_back(word);
      continue;
    }
    if (word == "--") {
      positionalOnly = true;
      continue;
    }
    const bool isLong = word.starts_with("--");
    const std::string body = word.substr(isLong ? 2 : 1);
    const std::size_t equals = body.find('=');
    std::string name = body.substr(0, equals);
    std::optional<std::string> inlineValue;
    if (equals != std::string::npos) inlineValue = body.substr(equals + 1);
    if (!isLong) {
      if (const auto found = shortOptions().find(name); found != shortOptions().end()) name = found->second;
    }

    if (name == "help") {
      scanned.help = true;
    } else if (flags.contains(name)) {
      if (inlineValue) return std::unexpected(UsageError{"--" + name + " doesn't take a value.", command});
      scanned.flags.insert(name);
    } else if (valueOptions.contains(name)) {
      if (inlineValue) {
        scanned.values[name] = *inlineValue;
      } else if (i + 1 < words.size()) {
        scanned.values[name] = words[++i];
      } else {
        return std::unexpected(UsageError{"--" + name + " needs a value.", command});
      }
    } else {
      return std::unexpected(UsageError{"Unknown option " + word + ".", command});
    }
  }
  return scanned;
}

std::expected<void, UsageError> rejectExtraArguments(const Words& positionals, const std::string& command) {
  if (positionals.empty()) return {};
  return std::unexpected(UsageError{"Unexpected argument \"" + positionals.front() + "\".", command});
}

std::expected<void, UsageError> wholeNumber(const std::map<std::string, std::string>& values, const std::string& option,
                                            MCPValue& into, const std::string& key, const std::string& command) {
  const auto found = values.find(option);
  if (found == values.end()) return {};
  const std::optional<std::int64_t> number = parseWholeNumber(found->second);
  if (!number)
    return std::unexpected(
        UsageError{"--" + option + " needs a whole number, not \"" + found->second + "\".", command});
  into[key] = *number;
  return {};
}

}  // namespace pictavo::PictavoCLI
