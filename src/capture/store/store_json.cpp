#include "capture/store/store_json.h"

#include <cmath>
#include <limits>

namespace pictavo::storejson {

void fail(const char* key, const char* detail) { throw JsonFieldError{DecodingError{key ? key : "", detail}}; }

const Json* field(const Json& object, const char* key) {
  const auto found = object.find(key);
  if (found == object.end() || found->is_null()) return nullptr;
  return &*found;
}

const Json& required(const Json& object, const char* key) {
  const Json* value = field(object, key);
  if (!value) fail(key, "required value is missing");
  return *value;
}

double toDouble(const Json& value, const char* key) {
  if (!value.is_number()) fail(key, "expected a number");
  return value.get<double>();
}

std::int64_t toInt64(const Json& value, const char* key) {
  if (value.is_number_integer()) {
    if (value.is_number_unsigned() &&
        value.get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
      fail(key, "integer out of range");
    return value.get<std::int64_t>();
  }
  if (value.is_number_float()) {
    // A whole number written with a fraction (2.0) still reads as that integer.
    const double d = value.get<double>();
    if (std::isfinite(d) && d == std::trunc(d) && d >= -9.2e18 && d <= 9.2e18) return static_cast<std::int64_t>(d);
  }
  fail(key, "expected an integer");
}

bool toBool(const Json& value, const char* key) {
  if (!value.is_boolean()) fail(key, "expected true or false");
  return value.get<bool>();
}

QString toText(const Json& value, const char* key) {
  if (!value.is_string()) fail(key, "expected a string");
  return QString::fromStdString(value.get_ref<const std::string&>());
}

QUuid toUuid(const Json& value, const char* key) {
  if (!value.is_string()) fail(key, "expected a UUID string");
  const auto uuid = json::parseUuid(value.get_ref<const std::string&>());
  if (!uuid) fail(key, "not a UUID");
  return *uuid;
}

QDateTime toDate(const Json& value, const char* key) {
  const QDateTime date = json::dateFromReferenceSeconds(toDouble(value, key));
  if (!date.isValid()) fail(key, "date out of range");
  return date;
}

QSizeF toSize(const Json& value, const char* key) {
  if (!value.is_array() || value.size() != 2) fail(key, "expected [width, height]");
  return QSizeF(toDouble(value[0], key), toDouble(value[1], key));
}

QRectF toRect(const Json& value, const char* key) {
  if (!value.is_array() || value.size() != 2 || !value[0].is_array() || value[0].size() != 2)
    fail(key, "expected [[x, y], [width, height]]");
  const QSizeF size = toSize(value[1], key);
  return QRectF(toDouble(value[0][0], key), toDouble(value[0][1], key), size.width(), size.height());
}

Json sizeJson(const QSizeF& size) { return Json::array({size.width(), size.height()}); }

Json rectJson(const QRectF& rect) {
  return Json::array({Json::array({rect.x(), rect.y()}), Json::array({rect.width(), rect.height()})});
}

json::ParseLimits metadataLimits() {
  json::ParseLimits limits;
  limits.depth = 16;
  limits.values = 250'000;
  return limits;
}

json::ParseLimits eventsLimits() {
  json::ParseLimits limits;
  limits.depth = 16;
  limits.values = 32'000'000;
  return limits;
}

bool holdsNonFinite(const Json& value) {
  if (value.is_number_float()) return !std::isfinite(value.get<double>());
  if (value.is_array() || value.is_object()) {
    for (const Json& element : value)
      if (holdsNonFinite(element)) return true;
  }
  return false;
}

}  // namespace pictavo::storejson
