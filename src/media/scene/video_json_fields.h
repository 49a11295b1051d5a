#pragma once

// Lenient field readers shared by the edit model's JSON forms. Include from .cpp files only.

#include "foundation/raw_value.h"
#include "platform/json/json_qt.h"

#include <QPointF>
#include <QRectF>
#include <QUuid>

#include <cmath>
#include <optional>

namespace pictavo::video_json {

using Json = nlohmann::json;

inline const Json* field(const Json& object, const char* key) {
  const auto it = object.find(key);
  return it == object.end() || it->is_null() ? nullptr : &*it;
}

inline std::optional<double> number(const Json& object, const char* key) {
  const Json* value = field(object, key);
  if (!value || !value->is_number()) return std::nullopt;
  return value->get<double>();
}

inline std::optional<bool> boolean(const Json& object, const char* key) {
  const Json* value = field(object, key);
  if (!value || !value->is_boolean()) return std::nullopt;
  return value->get<bool>();
}

inline std::optional<QString> text(const Json& object, const char* key) {
  const Json* value = field(object, key);
  if (!value || !value->is_string()) return std::nullopt;
  return QString::fromStdString(value->get<std::string>());
}

template <HasTextRawValues E>
std::optional<E> choice(const Json& object, const char* key) {
  const auto raw = text(object, key);
  return raw ? enumFromRaw<E>(*raw) : std::nullopt;
}

inline QUuid identifier(const Json& object, const char* key = "id") {
  const Json* value = field(object, key);
  if (value && value->is_string())
    if (auto id = json::parseUuid(value->get<std::string>())) return *id;
  return QUuid::createUuid();
}

inline std::optional<QPointF> point(const Json& value) {
  if (!value.is_array() || value.size() != 2 || !value[0].is_number() || !value[1].is_number()) return std::nullopt;
  return QPointF(value[0].get<double>(), value[1].get<double>());
}

inline std::optional<QPointF> point(const Json& object, const char* key) {
  const Json* value = field(object, key);
  return value ? point(*value) : std::nullopt;
}

inline std::optional<QRectF> rect(const Json& object, const char* key) {
  const Json* value = field(object, key);
  if (!value || !value->is_array() || value->size() != 2) return std::nullopt;
  const auto origin = point((*value)[0]), size = point((*value)[1]);
  if (!origin || !size) return std::nullopt;
  return QRectF(*origin, QSizeF(size->x(), size->y()));
}

// A value clamped into [low, high]; a missing or non-finite one takes the fallback.
inline double clampedOr(std::optional<double> value, double fallback, double low, double high) {
  if (!value || !std::isfinite(*value)) return fallback;
  return std::clamp(*value, low, high);
}

// A list of members; one element its reader rejects, or a value that is not a list, gives nothing.
template <typename Member>
std::optional<std::vector<Member>> list(const Json& object, const char* key) {
  const Json* value = field(object, key);
  if (!value || !value->is_array()) return std::nullopt;
  std::vector<Member> members;
  members.reserve(value->size());
  for (const Json& element : *value) {
    auto member = Member::fromJson(element);
    if (!member) return std::nullopt;
    members.push_back(std::move(*member));
  }
  return members;
}

template <typename Member>
Json array(const std::vector<Member>& members) {
  Json out = Json::array();
  for (const Member& member : members) out.push_back(member.toJson());
  return out;
}

}  // namespace pictavo::video_json
