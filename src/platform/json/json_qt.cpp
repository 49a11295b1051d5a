#include "platform/json/json_qt.h"

#include <cctype>
#include <cmath>

namespace pictavo::json {

double secondsSinceReferenceDate(const QDateTime& date) {
  return static_cast<double>(date.toMSecsSinceEpoch() - referenceDateMilliseconds) / 1000.0;
}

QDateTime dateFromReferenceSeconds(double seconds) {
  if (!std::isfinite(seconds)) return {};
  const double milliseconds = std::round(seconds * 1000.0);
  // Far outside any real date: refuse rather than overflow.
  if (std::abs(milliseconds) > 1e15) return {};
  return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(milliseconds) + referenceDateMilliseconds,
                                        Qt::UTC);
}

QString uuidString(const QUuid& uuid) { return uuid.toString(QUuid::WithoutBraces).toUpper(); }

std::optional<QUuid> parseUuid(std::string_view text) {
  if (text.size() != 36) return std::nullopt;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    if (dash ? c != '-' : !std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
  }
  const QUuid uuid = QUuid::fromString(QLatin1String(text.data(), static_cast<qsizetype>(text.size())));
  if (uuid.isNull() && text != "00000000-0000-0000-0000-000000000000") return std::nullopt;
  return uuid;
}

std::string dump(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

std::string dumpEscapingSlashes(const Json& value) {
  // "/" appears only inside strings in JSON text, so escaping every one of them is exact.
  const std::string plain = dump(value);
  std::string escaped;
  escaped.reserve(plain.size());
  for (char c : plain) {
    if (c == '/') escaped += '\\';
    escaped += c;
  }
  return escaped;
}

Json parse(std::string_view text) { return Json::parse(text.begin(), text.end(), nullptr, false); }

namespace {

struct LimitPassed {};

// Counts while the parser builds, and throws LimitPassed out of it at the first value past a limit.
Json::parser_callback_t limitCounter(const ParseLimits& limits) {
  struct State {
    std::size_t values = 0, listItems = 0;
    bool listKeySeen = false, inList = false;
  };
  return [limits, state = State{}](int depth, Json::parse_event_t event, Json& parsed) mutable {
    using Event = Json::parse_event_t;
    const bool opens = event == Event::object_start || event == Event::array_start;
    if (opens || event == Event::value) {
      if ((opens && depth >= limits.depth) || ++state.values > limits.values) throw LimitPassed{};
      if (state.inList && depth == 2 && ++state.listItems > limits.listItems) throw LimitPassed{};
    }
    if (depth == 1) {
      if (event == Event::key) state.listKeySeen = parsed.get_ref<const std::string&>() == limits.listKey;
      if (event == Event::array_start) state.inList = state.listKeySeen;
      if (event == Event::array_end) state.inList = false;
    }
    return true;
  };
}

// Bytes of a file for the parser, ending at end of file, on a read error or after `left` bytes.
class FileBytes {
 public:
  using iterator_category = std::input_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = const char&;

  FileBytes() = default;
  FileBytes(std::FILE* file, std::size_t left) : file_(file), left_(left) { ++*this; }
  reference operator*() const { return current_; }
  FileBytes& operator++() {
    // The file is this parse's alone: no lock per byte.
    const int c = left_ > 0 ? getc_unlocked(file_) : EOF;
    if (c == EOF) {
      file_ = nullptr;
    } else {
      current_ = static_cast<char>(c);
      --left_;
    }
    return *this;
  }
  bool operator==(const FileBytes& other) const { return file_ == other.file_; }

 private:
  std::FILE* file_ = nullptr;
  std::size_t left_ = 0;
  char current_ = 0;
};

template <typename Iterator>
std::expected<Json, ParseRefusal> parseWithin(Iterator first, Iterator last, const ParseLimits& limits) {
  try {
    Json parsed = Json::parse(first, last, limitCounter(limits), false);
    if (parsed.is_discarded()) return std::unexpected(ParseRefusal::notJSON);
    return parsed;
  } catch (const LimitPassed&) {
    return std::unexpected(ParseRefusal::pastLimit);
  }
}

}  // namespace

std::expected<Json, ParseRefusal> parse(std::string_view text, const ParseLimits& limits) {
  return parseWithin(text.begin(), text.end(), limits);
}

std::expected<Json, ParseRefusal> parse(std::FILE* file, std::size_t maxBytes, const ParseLimits& limits) {
  return parseWithin(FileBytes(file, maxBytes), FileBytes(), limits);
}

}  // namespace pictavo::json
