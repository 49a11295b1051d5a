#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pictavo::json {

// True when no array or object in the JSON text nests deeper than `limit`. It scans without parsing: texts from
// outside are checked with it before anything recursive (copying, writing, decoding) walks them.
bool nestsWithin(std::string_view text, int limit);

// The members of a JSON object's text, in the order they stand: each key as text and its value's text as it stands
// (views into `text`, outer white space left out). Values are scanned, not parsed, so a member of any depth costs
// only its bytes. The text must already be known to be valid JSON; nothing when it is not an object.
std::optional<std::vector<std::pair<std::string, std::string_view>>> objectMembers(std::string_view text);

}  // namespace pictavo::json
