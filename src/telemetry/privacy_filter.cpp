#include "telemetry/privacy_filter.h"

#include <algorithm>
#include <array>
#include <utility>

namespace pictavo::telemetry::PrivacyFilter {
namespace {

constexpr std::array<std::string_view, 4> allowedEvents = {"app_opened", "feature_invoked", "settings_opened",
                                                           "capture_completed"};

constexpr std::array<std::string_view, 14> allowedPropertyKeys = {
    "$lib",          "$lib_version",  "$os",     "$os_version", "$app_version",
    "$app_build",    "$process_person_profile",  "$geoip_disable", "environment",
    "release",       "action",        "kind",    "section",     "acceptance_run_id"};

struct KeptContext {
  std::string_view name;
  std::array<std::string_view, 4> keys;
};
constexpr std::array<KeptContext, 3> keptContexts = {{
    {"os", {"name", "version", "build", "kernel_version"}},
    {"app", {"app_identifier", "app_version", "app_build", ""}},
    {"device", {"arch", "family", "model", "memory_size"}},
}};

template <std::size_t N>
bool listed(const std::array<std::string_view, N>& list, std::string_view key) {
  return !key.empty() && std::find(list.begin(), list.end(), key) != list.end();
}

// The payload allows both {"values": [...]} and a bare list for threads and exceptions.
nlohmann::json* valuesOf(nlohmann::json& event, const char* key) {
  auto found = event.find(key);
  if (found == event.end()) return nullptr;
  if (found->is_array()) return &*found;
  if (found->is_object()) {
    auto values = found->find("values");
    if (values != found->end() && values->is_array()) return &*values;
  }
  return nullptr;
}

void shortenPath(nlohmann::json& object, const char* key) {
  auto found = object.find(key);
  if (found != object.end() && found->is_string()) *found = lastPathComponent(found->get<std::string>());
}

nlohmann::json keptTags(const nlohmann::json& tags) {
  nlohmann::json kept = nlohmann::json::object();
  auto keep = [&](const std::string& key, const nlohmann::json& value) {
    if (key == "error_kind" || key == "error_code") kept[key] = value;
  };
  if (tags.is_object()) {
    for (const auto& [key, value] : tags.items()) keep(key, value);
  } else if (tags.is_array()) {
    for (const auto& pair : tags)
      if (pair.is_array() && pair.size() == 2 && pair[0].is_string()) keep(pair[0].get<std::string>(), pair[1]);
  }
  return kept;
}

nlohmann::json keptContextsOf(const nlohmann::json& contexts) {
  nlohmann::json kept = nlohmann::json::object();
  if (!contexts.is_object()) return kept;
  for (const KeptContext& context : keptContexts) {
    auto found = contexts.find(std::string(context.name));
    if (found == contexts.end()) continue;
    nlohmann::json slim = nlohmann::json::object();
    if (found->is_object())
      for (const auto& [key, value] : found->items())
        if (listed(context.keys, key)) slim[key] = value;
    kept[std::string(context.name)] = std::move(slim);
  }
  return kept;
}

}  // namespace

bool isAllowedEvent(std::string_view name) { return listed(allowedEvents, name); }

nlohmann::json allowedProperties(const nlohmann::json& properties) {
  nlohmann::json kept = nlohmann::json::object();
  if (!properties.is_object()) return kept;
  for (const auto& [key, value] : properties.items())
    if (listed(allowedPropertyKeys, key)) kept[key] = value;
  return kept;
}

std::string lastPathComponent(std::string_view path) {
  while (!path.empty() && (path.back() == '/' || path.back() == '\\')) path.remove_suffix(1);
  const std::size_t slash = path.find_last_of("/\\");
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

void scrubStackTrace(nlohmann::json& stacktrace) {
  if (!stacktrace.is_object()) return;
  auto frames = stacktrace.find("frames");
  if (frames == stacktrace.end() || !frames->is_array()) return;
  for (nlohmann::json& frame : *frames) {
    if (!frame.is_object()) continue;
    for (const char* key : {"filename", "abs_path", "package", "module"}) shortenPath(frame, key);
    for (const char* key : {"vars", "context_line", "pre_context", "post_context"}) frame.erase(key);
  }
}

void scrubErrorEvent(nlohmann::json& event, const std::optional<std::string>& runID) {
  if (!event.is_object()) {
    event = nlohmann::json::object();
  }
  for (const char* key : {"user", "request", "breadcrumbs", "extra", "server_name", "transaction", "modules"})
    event.erase(key);

  nlohmann::json* exceptions = valuesOf(event, "exception");
  const bool crashed = exceptions && !exceptions->empty();
  event.erase("logentry");
  event["message"] = {{"formatted", crashed ? nativeCrashMessage : operationFailedMessage}};

  nlohmann::json tags = keptTags(event.value("tags", nlohmann::json::object()));
  if (runID) tags["acceptance_run_id"] = *runID;
  event["tags"] = std::move(tags);

  auto contexts = event.find("contexts");
  if (contexts != event.end()) *contexts = keptContextsOf(*contexts);

  if (auto stack = event.find("stacktrace"); stack != event.end()) scrubStackTrace(*stack);
  if (nlohmann::json* threads = valuesOf(event, "threads")) {
    for (nlohmann::json& thread : *threads) {
      if (!thread.is_object()) continue;
      thread.erase("name");
      if (auto stack = thread.find("stacktrace"); stack != thread.end()) scrubStackTrace(*stack);
    }
  }
  if (exceptions) {
    for (nlohmann::json& exception : *exceptions) {
      if (!exception.is_object()) continue;
      exception["value"] = redactedValue;
      exception.erase("module");
      if (auto mechanism = exception.find("mechanism"); mechanism != exception.end() && mechanism->is_object()) {
        mechanism->erase("description");
        mechanism->erase("data");
      }
      if (auto stack = exception.find("stacktrace"); stack != exception.end()) scrubStackTrace(*stack);
    }
  }
  if (auto debug = event.find("debug_meta"); debug != event.end() && debug->is_object()) {
    auto images = debug->find("images");
    if (images != debug->end() && images->is_array())
      for (nlohmann::json& image : *images)
        if (image.is_object()) {
          shortenPath(image, "code_file");
          shortenPath(image, "debug_file");
        }
  }
}

}  // namespace pictavo::telemetry::PrivacyFilter
