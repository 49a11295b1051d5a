#pragma once

// Strict field readers for the store's JSON documents. They throw JsonFieldError, which the decoders catch
// before returning, so nothing escapes the store.

#include "capture/store/capture_error.h"
#include "platform/json/json_qt.h"

#include <QByteArray>
#include <QDateTime>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QUuid>

#include <cstdint>
#include <optional>

namespace pictavo::storejson {

using Json = nlohmann::json;

struct JsonFieldError {
  DecodingError error;
};

[[noreturn]] void fail(const char* key, const char* detail);

// Present and not null.
const Json* field(const Json& object, const char* key);
const Json& required(const Json& object, const char* key);

double toDouble(const Json& value, const char* key);
std::int64_t toInt64(const Json& value, const char* key);
bool toBool(const Json& value, const char* key);
QString toText(const Json& value, const char* key);
QUuid toUuid(const Json& value, const char* key);
QDateTime toDate(const Json& value, const char* key);
QSizeF toSize(const Json& value, const char* key);
QRectF toRect(const Json& value, const char* key);

template <typename F>
auto optionalField(const Json& object, const char* key, F convert)
    -> std::optional<decltype(convert(object, key))> {
  const Json* value = field(object, key);
  if (!value) return std::nullopt;
  return convert(*value, key);
}

Json sizeJson(const QSizeF& size);
Json rectJson(const QRectF& rect);

// What an item's "metadata.json", or its edit kept in the history index, may hold: far more than any edit needs,
// and shallow enough that copying what was read never runs out of stack.
json::ParseLimits metadataLimits();
// What a recording's "events.json" may hold: hours of pointer samples, a few levels deep.
json::ParseLimits eventsLimits();

// True when some number in the tree is not finite: such a document cannot be written.
bool holdsNonFinite(const Json& value);

}  // namespace pictavo::storejson
