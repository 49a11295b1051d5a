#include "platform/json/json_qt.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <optional>
#include <vector>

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

// Builds the value as nlohmann's own DOM reader does, counting as it goes, and stops the parse at the first value
// past a limit. Unlike nlohmann's callback reader, nothing is scanned when a container closes, so a parse costs
// time in proportion to the text.
class BoundedBuilder {
 public:
  explicit BoundedBuilder(const ParseLimits& limits) : limits_(limits) {}

  bool null() { return add(nullptr); }
  bool boolean(bool value) { return add(value); }
  bool number_integer(Json::number_integer_t value) { return add(value); }
  bool number_unsigned(Json::number_unsigned_t value) { return add(value); }
  bool number_float(Json::number_float_t value, const Json::string_t&) { return add(value); }
  bool string(Json::string_t& value) { return add(std::move(value)); }
  bool binary(Json::binary_t& value) { return add(std::move(value)); }
  bool start_object(std::size_t) { return open(Json::value_t::object); }
  bool start_array(std::size_t) { return open(Json::value_t::array); }
  bool key(Json::string_t& name) {
    Json& object = *open_.back();
    if (open_.size() == 1) listKeyNext_ = name == limits_.listKey;
    member_ = &object[std::move(name)];
    return true;
  }
  bool end_object() { return close(); }
  bool end_array() { return close(); }
  template <typename Exception>
  bool parse_error(std::size_t, const std::string&, const Exception&) {
    refusal_ = ParseRefusal::notJSON;
    return false;
  }

  std::expected<Json, ParseRefusal> result(bool parsed) {
    if (!parsed || !open_.empty()) return std::unexpected(refusal_.value_or(ParseRefusal::notJSON));
    return std::move(root_);
  }

 private:
  // Counts a new value and finds its place: the root, the next item of the open array, or the member just named.
  Json* place() {
    if (++values_ > limits_.values) return nullptr;
    if (open_.empty()) return &root_;
    Json& parent = *open_.back();
    if (parent.is_object()) return member_;
    if (&parent == list_ && ++listItems_ > limits_.listItems) return nullptr;
    parent.push_back(nullptr);
    return &parent.back();
  }
  template <typename Value>
  bool add(Value&& value) {
    Json* at = place();
    if (!at) return refuse();
    *at = Json(std::forward<Value>(value));
    return true;
  }
  bool open(Json::value_t type) {
    if (open_.size() >= std::size_t(std::max(limits_.depth, 0))) return refuse();
    Json* at = place();
    if (!at) return refuse();
    *at = Json(type);
    if (type == Json::value_t::array && open_.size() == 1 && open_.back()->is_object() && listKeyNext_) list_ = at;
    open_.push_back(at);
    return true;
  }
  bool close() {
    open_.pop_back();
    return true;
  }
  bool refuse() {
    refusal_ = ParseRefusal::pastLimit;
    return false;
  }

  const ParseLimits& limits_;
  Json root_;
  std::vector<Json*> open_;  // stay valid: an open container's parent takes no new item until it closes
  Json* member_ = nullptr;
  Json* list_ = nullptr;
  bool listKeyNext_ = false;
  std::size_t values_ = 0, listItems_ = 0;
  std::optional<ParseRefusal> refusal_;
};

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
  BoundedBuilder builder(limits);
  const bool parsed = Json::sax_parse(first, last, &builder);
  return builder.result(parsed);
}

}  // namespace

std::expected<Json, ParseRefusal> parse(std::string_view text, const ParseLimits& limits) {
  return parseWithin(text.begin(), text.end(), limits);
}

std::expected<Json, ParseRefusal> parse(std::FILE* file, std::size_t maxBytes, const ParseLimits& limits) {
  return parseWithin(FileBytes(file, maxBytes), FileBytes(), limits);
}

Json parseOrDiscarded(std::string_view text, const ParseLimits& limits) {
  auto parsed = parse(text, limits);
  return parsed ? std::move(*parsed) : Json(Json::value_t::discarded);
}

}  // namespace pictavo::json
