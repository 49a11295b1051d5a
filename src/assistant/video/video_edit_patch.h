#pragma once

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace pictavo {

// The JSON side of changing an edit from outside: the depth guard, the merge and the strict check that every value
// a patch names survived decoding and normalisation unchanged.
namespace VideoEditPatch {

inline constexpr int maximumDepth = 64;

// Objects merge key by key; anything else in the patch, null included, replaces the base's value.
nlohmann::json merge(const nlohmann::json& base, const nlohmann::json& patch);

// The first refusal of `requested` against the normalised edit's JSON `actual`, as the caller's message; none when
// every value the patch names is in the edit as given.
std::optional<std::string> check(const nlohmann::json& requested, const nlohmann::json& actual);

}  // namespace VideoEditPatch
}  // namespace pictavo
