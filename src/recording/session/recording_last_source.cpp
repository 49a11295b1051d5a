#include "recording/session/recording_last_source.h"

#include "platform/json/json_qt.h"

#include <limits>

namespace pictavo {
namespace {

std::optional<double> lastSourceNumber(const json::Json& value) {
  if (!value.is_number()) return std::nullopt;
  return value.get<double>();
}

// [[x, y], [width, height]], four JSON numbers.
std::optional<QRectF> lastSourceRect(const json::Json& value) {
  if (!value.is_array() || value.size() != 2) return std::nullopt;
  double n[4];
  for (std::size_t pair = 0; pair < 2; ++pair) {
    const json::Json& p = value[pair];
    if (!p.is_array() || p.size() != 2) return std::nullopt;
    for (std::size_t i = 0; i < 2; ++i) {
      const auto number = lastSourceNumber(p[i]);
      if (!number) return std::nullopt;
      n[pair * 2 + i] = *number;
    }
  }
  return QRectF(n[0], n[1], n[2], n[3]);
}

}  // namespace

QByteArray RecordingLastSource::toJsonData() const {
  json::Json j = json::Json::object();
  j["kind"] = rawValue(kind).toStdString();
  if (rect) j["rect"] = {{rect->x(), rect->y()}, {rect->width(), rect->height()}};
  if (windowID) j["windowID"] = *windowID;
  return QByteArray::fromStdString(json::dump(j));
}

std::optional<RecordingLastSource> RecordingLastSource::fromJsonData(QByteArrayView data) {
  const json::Json j =
      json::parseOrDiscarded(std::string_view(data.data(), std::size_t(data.size())), json::recordLimits);
  if (j.is_discarded() || !j.is_object()) return std::nullopt;
  const auto kind = j.find("kind");
  if (kind == j.end() || !kind->is_string()) return std::nullopt;
  const auto parsedKind = enumFromRaw<Kind>(kind->get_ref<const std::string&>());
  if (!parsedKind) return std::nullopt;
  RecordingLastSource source{*parsedKind, std::nullopt, std::nullopt};
  if (const auto rect = j.find("rect"); rect != j.end()) {
    source.rect = lastSourceRect(*rect);
    if (!source.rect) return std::nullopt;
  }
  if (const auto window = j.find("windowID"); window != j.end()) {
    if (window->is_number_unsigned()) {
      const auto value = window->get<std::uint64_t>();
      if (value > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
      source.windowID = std::uint32_t(value);
    } else {
      return std::nullopt;
    }
  }
  return source;
}

}  // namespace pictavo
