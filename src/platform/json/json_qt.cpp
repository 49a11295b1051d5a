#include "platform/json/json_qt.h"

#include <cctype>
#include <cmath>

namespace pictavo::json {

double secondsSinceReferenceDate(const QDateTime& date) {
  return static_cast<double>(date.toMSecsSinceEpoch() - referenceDateMilliseconds) / 1000.0;
}

QDateTime dateFromReferenceSeconds(double seconds) {
  if (!std::isfinite(seconds)) return {};
  const double milliseconds = std::round(seconds * 1000.0);
  // Far outside any real date: refuse rather than overflow.
  if (std::abs(milliseconds) > 1e15) return {};
  return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(milliseconds) + referenceDateMilliseconds,
                                        Qt::UTC);
}

QString uuidString(const QUuid& uuid) { return uuid.toString(QUuid::WithoutBraces).toUpper(); }

std::optional<QUuid> parseUuid(std::string_view text) {
  if (text.size() != 36) return std::nullopt;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    if (dash ? c != '-' : !std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
  }
  const QUuid uuid = QUuid::fromString(QLatin1String(text.data(), static_cast<qsizetype>(text.size())));
  if (uuid.isNull() && text != "00000000-0000-0000-0000-000000000000") return std::nullopt;
  return uuid;
}

std::string dump(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

std::string dumpEscapingSlashes(const Json& value) {
  // "/" appears only inside strings in JSON text, so escaping every one of them is exact.
  const std::string plain = dump(value);
  std::string escaped;
  escaped.reserve(plain.size());
  for (char c : plain) {
    if (c == '/') escaped += '\\';
    escaped += c;
  }
  return escaped;
}

Json parse(std::string_view text) { return Json::parse(text.begin(), text.end(), nullptr, false); }

}  // namespace pictavo::json
