#include "assistant/video/video_edit_patch.h"

#include "platform/json/json_qt.h"

#include <cmath>
#include <map>
#include <set>

namespace pictavo::VideoEditPatch {

using Json = nlohmann::json;

namespace {

// What the edit's types declare at one place of its JSON: the fields an encoding may leave out (so a patch may
// still name them) and the identifiers, which compare as UUIDs.
struct EditShape {
  std::set<std::string_view> optional;
  std::map<std::string_view, const EditShape*> members;
  const EditShape* element = nullptr;
  bool uuid = false;
};

const EditShape& editShape() {
  static const EditShape id{.uuid = true};
  static const EditShape range{.members = {{"id", &id}}};
  static const EditShape zoom{.optional = {"focus", "motion"}, .members = {{"id", &id}}};
  static const EditShape ranges{.element = &range};
  static const EditShape zooms{.element = &zoom};
  static const EditShape look{.optional = {"background", "device"}};
  static const EditShape bubble{.optional = {"cornerRadius"}};
  static const EditShape edit{
      .optional = {"end", "zooms", "look", "cursor", "clicks", "keys", "bubble", "crop", "captions"},
      .members = {{"cuts", &ranges},
                  {"speeds", &ranges},
                  {"pointerHides", &ranges},
                  {"masks", &ranges},
                  {"zooms", &zooms},
                  {"look", &look},
                  {"bubble", &bubble}}};
  return edit;
}

std::string invalidAt(const std::string& path) {
  return "Invalid or unsupported value at " + path +
         ". Get the current edit and use its field names, types and supported ranges.";
}

std::optional<double> finiteNumber(const Json& value) {
  if (!value.is_number()) return std::nullopt;
  const double number = value.get<double>();
  return std::isfinite(number) ? std::optional(number) : std::nullopt;
}

std::optional<std::string> checkAt(const Json& requested, const Json* actual, const EditShape* shape,
                                   const std::string& path) {
  if (requested.is_null()) {
    if (!actual || actual->is_null()) return std::nullopt;
    return invalidAt(path);
  }
  if (!actual) return invalidAt(path);
  if (requested.is_object()) {
    if (!actual->is_object()) return invalidAt(path);
    for (const auto& [key, value] : requested.items()) {
      const auto found = actual->find(key);
      const Json* inActual = found == actual->end() ? nullptr : &*found;
      if (!inActual && !(shape && shape->optional.contains(key))) return "Unknown edit field: " + path + "." + key;
      const EditShape* member = nullptr;
      if (shape)
        if (auto it = shape->members.find(key); it != shape->members.end()) member = it->second;
      if (auto refused = checkAt(value, inActual, member, path + "." + key)) return refused;
    }
    return std::nullopt;
  }
  if (requested.is_array()) {
    if (!actual->is_array() || actual->size() != requested.size()) return invalidAt(path);
    for (std::size_t i = 0; i < requested.size(); ++i)
      if (auto refused = checkAt(requested[i], &(*actual)[i], shape ? shape->element : nullptr,
                                 path + "[" + std::to_string(i) + "]"))
        return refused;
    return std::nullopt;
  }
  if (requested.is_boolean() || actual->is_boolean()) {
    if (requested.is_boolean() && actual->is_boolean() && requested == *actual) return std::nullopt;
    return invalidAt(path);
  }
  if (requested.is_number()) {
    const auto want = finiteNumber(requested), have = finiteNumber(*actual);
    if (want && have && std::abs(*want - *have) < 0.000001) return std::nullopt;
    return invalidAt(path);
  }
  if (requested.is_string() && actual->is_string()) {
    const auto& want = requested.get_ref<const std::string&>();
    const auto& have = actual->get_ref<const std::string&>();
    if (shape && shape->uuid) {
      const auto wantID = json::parseUuid(want), haveID = json::parseUuid(have);
      if (wantID && haveID && *wantID == *haveID) return std::nullopt;
    }
    if (want == have) return std::nullopt;
  }
  return invalidAt(path);
}

}  // namespace

Json merge(const Json& base, const Json& patch) {
  Json out = base.is_object() ? base : Json::object();
  for (const auto& [key, value] : patch.items()) {
    if (value.is_object()) {
      const auto found = out.find(key);
      out[key] = merge(found != out.end() && found->is_object() ? *found : Json::object(), value);
    } else {
      out[key] = value;
    }
  }
  return out;
}

std::optional<std::string> check(const Json& requested, const Json& actual) {
  return checkAt(requested, &actual, &editShape(), "edit");
}

}  // namespace pictavo::VideoEditPatch
