#pragma once

// nlohmann/json for the application's documents and wire formats, with Qt's value types.
//
// Document rules: compact output, keys sorted by code point (nlohmann's object order), dates as seconds since
// 2001-01-01 00:00:00 UTC, UUIDs as 36 upper-case characters, absent optionals left out, points as [x, y],
// sizes as [w, h], rectangles as [[x, y], [w, h]]. Decoders may use nlohmann's exceptions inside themselves
// but catch them before returning: no exception crosses a subsystem boundary.

#include <QDateTime>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QUuid>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <expected>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace pictavo::json {

using Json = nlohmann::json;

// 2001-01-01 00:00:00 UTC in milliseconds since the Unix epoch.
inline constexpr qint64 referenceDateMilliseconds = 978'307'200'000;

double secondsSinceReferenceDate(const QDateTime& date);
QDateTime dateFromReferenceSeconds(double seconds);

QString uuidString(const QUuid& uuid);
// Accepts exactly 36 characters in the 8-4-4-4-12 form, either case.
std::optional<QUuid> parseUuid(std::string_view text);

std::string dump(const Json& value);
// Also writes "/" as "\/", for formats whose readers expect it.
std::string dumpEscapingSlashes(const Json& value);
// Parses without throwing; a parse error gives a discarded value (check with is_discarded()).
Json parse(std::string_view text);

// What a text from outside may hold. The parse stops at the first value past a limit, so a hostile text costs
// no more than an allowed one.
struct ParseLimits {
  int depth = 64;  // arrays and objects inside one another
  std::size_t values = std::numeric_limits<std::size_t>::max();  // every value, arrays and objects included
  std::string_view listKey = {};  // a key of the top-level object whose array may hold at most `listItems` items
  std::size_t listItems = std::numeric_limits<std::size_t>::max();
};
enum class ParseRefusal { notJSON, pastLimit };
std::expected<Json, ParseRefusal> parse(std::string_view text, const ParseLimits& limits);
// The same read straight from `file`, at most `maxBytes` of it: no copy of the whole text is held.
std::expected<Json, ParseRefusal> parse(std::FILE* file, std::size_t maxBytes, const ParseLimits& limits);
// For reads that treat a text past a limit as malformed: a refusal of either kind gives a discarded value.
Json parseOrDiscarded(std::string_view text, const ParseLimits& limits);
// What a small record of options, a configuration file or a short answer can hold.
inline constexpr ParseLimits recordLimits{.depth = 8, .values = 10'000};

template <typename T>
void putOptional(Json& object, const char* key, const std::optional<T>& value) {
  if (value) object[key] = *value;
}

// The value under `key` when present and not null; throws nlohmann's type_error when it has the wrong type.
template <typename T>
std::optional<T> getOptional(const Json& object, const char* key) {
  const auto found = object.find(key);
  if (found == object.end() || found->is_null()) return std::nullopt;
  return found->template get<T>();
}

}  // namespace pictavo::json

namespace nlohmann {

template <>
struct adl_serializer<QString> {
  static void to_json(json& j, const QString& value) { j = value.toStdString(); }
  static void from_json(const json& j, QString& value) { value = QString::fromStdString(j.get<std::string>()); }
};

template <>
struct adl_serializer<QUuid> {
  static void to_json(json& j, const QUuid& value) { j = pictavo::json::uuidString(value).toStdString(); }
  static void from_json(const json& j, QUuid& value) {
    auto parsed = pictavo::json::parseUuid(j.get<std::string>());
    if (!parsed) throw json::type_error::create(302, "not a UUID", &j);
    value = *parsed;
  }
};

template <>
struct adl_serializer<QDateTime> {
  static void to_json(json& j, const QDateTime& value) { j = pictavo::json::secondsSinceReferenceDate(value); }
  static void from_json(const json& j, QDateTime& value) {
    if (!j.is_number()) throw json::type_error::create(302, "date must be a number", &j);
    value = pictavo::json::dateFromReferenceSeconds(j.get<double>());
  }
};

template <>
struct adl_serializer<QPointF> {
  static void to_json(json& j, const QPointF& p) { j = json::array({p.x(), p.y()}); }
  static void from_json(const json& j, QPointF& p) {
    if (!j.is_array() || j.size() != 2) throw json::type_error::create(302, "point must be [x, y]", &j);
    p = QPointF(j[0].get<double>(), j[1].get<double>());
  }
};

template <>
struct adl_serializer<QSizeF> {
  static void to_json(json& j, const QSizeF& s) { j = json::array({s.width(), s.height()}); }
  static void from_json(const json& j, QSizeF& s) {
    if (!j.is_array() || j.size() != 2) throw json::type_error::create(302, "size must be [w, h]", &j);
    s = QSizeF(j[0].get<double>(), j[1].get<double>());
  }
};

template <>
struct adl_serializer<QRectF> {
  static void to_json(json& j, const QRectF& r) { j = json::array({r.topLeft(), r.size()}); }
  static void from_json(const json& j, QRectF& r) {
    if (!j.is_array() || j.size() != 2) throw json::type_error::create(302, "rect must be [[x, y], [w, h]]", &j);
    r = QRectF(j[0].get<QPointF>(), j[1].get<QSizeF>());
  }
};

}  // namespace nlohmann
