#include "platform/json/json_depth.h"

#include <nlohmann/json.hpp>

#include <iterator>

namespace pictavo::json {
namespace {

// A character pointer that keeps, where the owner can read it, how far the parser has read.
struct ReadingPosition {
  using iterator_category = std::forward_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = const char&;

  const char* at = nullptr;
  const char** furthest = nullptr;

  reference operator*() const { return *at; }
  ReadingPosition& operator++() {
    *furthest = ++at;
    return *this;
  }
  ReadingPosition operator++(int) {
    ReadingPosition before = *this;
    ++*this;
    return before;
  }
  bool operator==(const ReadingPosition& other) const { return at == other.at; }
};

// Only the shape of the text: how deep it nests, and where each member of the outer object stands. The parser
// decides the grammar; the spans come from how far it had read at each event.
class Shape final : public nlohmann::json_sax<nlohmann::json> {
 public:
  Shape(std::string_view text, const char* const& furthest, std::optional<int> limit)
      : text_(text), furthest_(furthest), limit_(limit) {}

  bool tooDeep = false;
  bool outerIsObject = false;
  std::vector<std::pair<std::string, std::string_view>> members;
  // Why the parser stopped, when it did: the error's kind and how far it had read.
  int errorID = 0;
  std::size_t errorEnd = 0;
  std::string errorToken;
  bool surrogateError = false;

  bool null() override { return scalar(false); }
  bool boolean(bool) override { return scalar(false); }
  bool number_integer(number_integer_t) override { return scalar(true); }
  bool number_unsigned(number_unsigned_t) override { return scalar(true); }
  bool number_float(number_float_t, const string_t&) override { return scalar(true); }
  bool string(string_t&) override { return scalar(false); }
  bool binary(binary_t&) override { return scalar(false); }
  bool start_object(std::size_t) override {
    if (depth_ == 0) outerIsObject = true;
    return enter();
  }
  bool key(string_t& name) override {
    if (depth_ == 1 && outerIsObject) {
      // Past the key's closing quote; the value starts after the ':' and any white space.
      std::size_t at = read();
      while (at < text_.size() && (isSpace(text_[at]) || text_[at] == ':')) ++at;
      key_ = name;
      valueStart_ = at;
    }
    return true;
  }
  bool end_object() override { return leave(); }
  bool start_array(std::size_t) override { return enter(); }
  bool end_array() override { return leave(); }
  bool parse_error(std::size_t, const std::string& token, const nlohmann::detail::exception& error) override {
    errorID = error.id;
    errorEnd = read();
    errorToken = token;
    surrogateError = std::string_view(error.what()).contains("surrogate");
    return false;
  }

 private:
  static bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
  std::size_t read() const { return std::size_t(furthest_ - text_.data()); }

  bool enter() {
    tooDeep = limit_ && ++depth_ > *limit_;
    if (!limit_) ++depth_;
    return !tooDeep;
  }
  bool leave() {
    --depth_;
    if (depth_ == 1) endMember(read());
    return true;
  }
  bool scalar(bool number) {
    // A number is known to end only at the character after it, which the parser has read already.
    if (depth_ == 1) endMember(read() - (number ? 1 : 0));
    return true;
  }
  void endMember(std::size_t end) {
    if (!outerIsObject) return;
    members.emplace_back(std::move(key_), text_.substr(valueStart_, end - valueStart_));
    key_.clear();
  }

  std::string_view text_;
  const char* const& furthest_;
  std::optional<int> limit_;
  int depth_ = 0;
  std::string key_;
  std::size_t valueStart_ = 0;
};

void readShape(std::string_view text, Shape& shape, const char*& furthest) {
  furthest = text.data();
  const ReadingPosition first{text.data(), &furthest}, last{text.data() + text.size(), &furthest};
  nlohmann::json::sax_parse(first, last, &shape);
}

// The parser refuses two things the grammar allows: a number beyond a double, and an escape of half a surrogate
// pair. Where it stopped at one, `copy` gets a stand-in of the same length (a text, U+FFFD), so the spans found in
// the copy are the original's. False when the stop was anything else.
bool standIn(std::string& copy, const Shape& shape) {
  constexpr int numberOverflow = 406, syntaxError = 101;
  if (shape.errorID == numberOverflow) {
    // Mostly read one past the number; a one-digit number never overflows.
    const std::string& number = shape.errorToken;
    if (number.size() < 2) return false;
    for (const std::size_t end : {shape.errorEnd - 1, shape.errorEnd}) {
      if (end < number.size() || end > copy.size() || copy.compare(end - number.size(), number.size(), number) != 0)
        continue;
      copy.replace(end - number.size(), number.size(), '"' + std::string(number.size() - 2, '0') + '"');
      return true;
    }
    return false;
  }
  if (shape.errorID != syntaxError || !shape.surrogateError) return false;
  // The last escape of a surrogate before the stop is the one the parser could not pair.
  for (std::size_t at = std::min(shape.errorEnd, copy.size()); at-- > 0;) {
    const bool surrogate = at + 6 <= copy.size() && copy.compare(at, 2, "\\u") == 0 &&
                           (copy[at + 2] == 'd' || copy[at + 2] == 'D') &&
                           std::string_view("89abcdefABCDEF").contains(copy[at + 3]);
    if (!surrogate) continue;
    std::size_t backslashes = 0;  // an escaped backslash before it makes it plain text
    while (at > backslashes && copy[at - 1 - backslashes] == '\\') ++backslashes;
    if (backslashes % 2 != 0) continue;
    copy.replace(at, 6, "\\ufffd");
    return true;
  }
  return false;
}

}  // namespace

bool nestsWithin(std::string_view text, int limit) {
  const char* furthest = nullptr;
  Shape shape(text, furthest, limit);
  readShape(text, shape, furthest);
  return !shape.tooDeep;
}

std::optional<std::vector<std::pair<std::string, std::string_view>>> objectMembers(std::string_view text) {
  std::string copy;
  std::string_view read = text;
  for (int standIns = 0; standIns <= maximumStandIns; ++standIns) {
    const char* furthest = nullptr;
    Shape shape(read, furthest, std::nullopt);
    readShape(read, shape, furthest);
    if (shape.errorID == 0) {
      if (!shape.outerIsObject) return std::nullopt;
      // The spans are the same in the copy and in the text.
      for (auto& [key, value] : shape.members)
        value = text.substr(std::size_t(value.data() - read.data()), value.size());
      return std::move(shape.members);
    }
    if (copy.empty()) {
      copy.assign(text);
      read = copy;
    }
    if (!standIn(copy, shape)) return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace pictavo::json
