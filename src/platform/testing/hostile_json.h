#pragma once

// Hostile JSON texts for tests of bounded reads, built in the test rather than kept as files.

#include <cstddef>
#include <string>
#include <string_view>

namespace pictavo::testsupport {

// {"a":{"a":…{}…}} `levels` deep.
inline std::string nestedJson(std::size_t levels) {
  std::string text;
  text.reserve(levels * 6);
  for (std::size_t i = 0; i < levels; ++i) text += "{\"a\":";
  text += "{}";
  text.append(levels, '}');
  return text;
}

// [0,0,…] of `count` numbers.
inline std::string arrayJson(std::size_t count) {
  std::string text = "[";
  text.reserve(count * 2 + 1);
  for (std::size_t i = 0; i < count; ++i) text += i ? ",0" : "0";
  return text + "]";
}

// `object`, the text of a JSON object, with one more member `name` holding `value`.
inline std::string withMember(std::string_view object, std::string_view name, std::string_view value) {
  std::string text(object.substr(0, object.rfind('}')));
  if (text.find_last_not_of(" \n\t{") != std::string::npos) text += ',';
  text += '"';
  text += name;
  text += "\":";
  text += value;
  return text + "}";
}

}  // namespace pictavo::testsupport
