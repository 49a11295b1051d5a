#pragma once

#include <string_view>

namespace pictavo::json {

// True when no array or object in the JSON text nests deeper than `limit`. It scans without parsing: texts from
// outside are checked with it before anything recursive (copying, writing, decoding) walks them.
bool nestsWithin(std::string_view text, int limit);

}  // namespace pictavo::json
