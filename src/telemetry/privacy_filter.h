#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace pictavo::telemetry {

// What may leave the machine. Usage events: four names and a short list of properties. Error events: no user
// data, paths, exception texts, breadcrumbs or device names.
namespace PrivacyFilter {

inline constexpr std::string_view operationFailedMessage = "Pictavo operation failed";
inline constexpr std::string_view nativeCrashMessage = "Pictavo native crash";
inline constexpr std::string_view redactedValue = "<redacted>";

bool isAllowedEvent(std::string_view name);
// The properties whose keys are allowed, values untouched. A value that is not an object gives an empty one.
nlohmann::json allowedProperties(const nlohmann::json& properties);

// Scrubs an error event (the error-reporting service's event payload) in place.
void scrubErrorEvent(nlohmann::json& event, const std::optional<std::string>& runID);
void scrubStackTrace(nlohmann::json& stacktrace);
// "/home/me/src/a.cpp" -> "a.cpp"; both separators count, trailing ones are ignored.
std::string lastPathComponent(std::string_view path);

}  // namespace PrivacyFilter
}  // namespace pictavo::telemetry
