#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pictavo::json {

// True when no array or object in the JSON text nests deeper than `limit`, as far as the text reads as JSON. It
// builds nothing: texts from outside are checked with it before anything recursive (copying, writing, decoding)
// walks them.
bool nestsWithin(std::string_view text, int limit);

// Numbers beyond a double and escapes of half a surrogate pair that a text may hold and still be split.
inline constexpr int maximumStandIns = 32;

// The members of a JSON object's text, in the order they stand: each key as text and its value's text as it stands
// (views into `text`, outer white space left out). Only the grammar is checked, so a member holding a number
// beyond a double or an escape of half a surrogate pair is still split off (up to `maximumStandIns` of them), and
// a member of any depth costs only its bytes. Nothing when the text is not a JSON object.
std::optional<std::vector<std::pair<std::string, std::string_view>>> objectMembers(std::string_view text);

}  // namespace pictavo::json
