#include "foundation/settings/setting_key.h"

#include <QTextBoundaryFinder>

#include <algorithm>
#include <cmath>

namespace pictavo {
namespace SettingReadRules {

std::optional<double> number(const Value& value) {
  if (const auto* b = std::get_if<bool>(&value)) return *b ? 1.0 : 0.0;
  if (const auto* i = std::get_if<std::int64_t>(&value)) return static_cast<double>(*i);
  if (const auto* d = std::get_if<double>(&value)) return *d;
  return std::nullopt;
}

std::optional<std::int64_t> integer(const Value& value) {
  if (const auto* b = std::get_if<bool>(&value)) return *b ? 1 : 0;
  if (const auto* i = std::get_if<std::int64_t>(&value)) return *i;
  if (const auto* d = std::get_if<double>(&value)) {
    // 2^63 is not representable as int64; everything strictly inside is.
    if (std::isfinite(*d) && std::trunc(*d) == *d && std::fabs(*d) < 9.2233720368547758e18) {
      return static_cast<std::int64_t>(*d);
    }
  }
  return std::nullopt;
}

std::optional<bool> boolean(const Value& value) {
  const auto n = number(value);
  if (n && *n == 0) return false;
  if (n && *n == 1) return true;
  return std::nullopt;
}

std::optional<std::int64_t> boundedIndex(const Value& value, std::int64_t max) {
  const auto i = integer(value);
  if (i && *i >= 0 && *i <= max) return i;
  return std::nullopt;
}

std::optional<QString> enumerationText(const Value& value) {
  if (const auto* s = std::get_if<QString>(&value)) return *s;
  if (const auto* b = std::get_if<bool>(&value)) return QString::number(*b ? 1 : 0);
  if (const auto* i = std::get_if<std::int64_t>(&value)) return QString::number(*i);
  if (const auto* d = std::get_if<double>(&value)) return QString::number(*d, 'g', 17);
  return std::nullopt;
}

std::optional<QString> text(const Value& value) {
  if (const auto* s = std::get_if<QString>(&value)) return *s;
  return std::nullopt;
}

std::optional<QStringList> textList(const Value& value) {
  if (const auto* list = std::get_if<QStringList>(&value)) return *list;
  return std::nullopt;
}

std::optional<QByteArray> data(const Value& value) {
  if (const auto* bytes = std::get_if<QByteArray>(&value)) return *bytes;
  return std::nullopt;
}

QString firstCharacters(const QString& text, qsizetype limit) {
  if (text.size() <= limit) return text;  // never more characters than UTF-16 units
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  qsizetype count = 0;
  qsizetype position = 0;
  while (count < limit) {
    const qsizetype next = finder.toNextBoundary();
    if (next < 0) return text;
    position = next;
    ++count;
  }
  return text.left(position);
}

}  // namespace SettingReadRules

namespace Setting {

SettingKey<bool> boolean(QString name, bool defaultValue, bool notifies) {
  return {std::move(name), defaultValue, [](const Value& v) { return SettingReadRules::boolean(v); },
          [](const bool& v) -> std::optional<Value> { return Value{v}; }, notifies};
}

SettingKey<int> index(QString name, int max, bool notifies) {
  return {std::move(name), 0,
          [max](const Value& v) -> std::optional<int> {
            const auto i = SettingReadRules::boundedIndex(v, max);
            return i ? std::optional<int>(static_cast<int>(*i)) : std::nullopt;
          },
          [](const int& v) -> std::optional<Value> { return Value{std::int64_t{v}}; }, notifies};
}

SettingKey<std::int64_t> integer(QString name, std::int64_t defaultValue, std::int64_t min, std::int64_t max,
                                 Bounds bounds, bool notifies) {
  return {std::move(name), defaultValue,
          [min, max, bounds](const Value& v) -> std::optional<std::int64_t> {
            const auto i = SettingReadRules::integer(v);
            if (!i) return std::nullopt;
            if (*i >= min && *i <= max) return i;
            if (bounds == Bounds::clamp) return std::clamp(*i, min, max);
            return std::nullopt;
          },
          [](const std::int64_t& v) -> std::optional<Value> { return Value{v}; }, notifies};
}

SettingKey<double> number(QString name, double defaultValue, double min, double max, Bounds bounds,
                          bool notifies) {
  return {std::move(name), defaultValue,
          [min, max, bounds](const Value& v) -> std::optional<double> {
            const auto n = SettingReadRules::number(v);
            if (!n || !std::isfinite(*n)) return std::nullopt;
            if (*n >= min && *n <= max) return n;
            if (bounds == Bounds::clamp) return std::clamp(*n, min, max);
            return std::nullopt;
          },
          [](const double& v) -> std::optional<Value> { return Value{v}; }, notifies};
}

SettingKey<std::optional<QString>> text(QString name, bool notifies) {
  return {std::move(name), std::nullopt,
          [](const Value& v) -> std::optional<std::optional<QString>> {
            const auto s = SettingReadRules::text(v);
            return s ? std::optional<std::optional<QString>>(*s) : std::nullopt;
          },
          [](const std::optional<QString>& v) -> std::optional<Value> {
            return v ? std::optional<Value>(Value{*v}) : std::nullopt;
          },
          notifies};
}

SettingKey<QString> nonEmptyText(QString name, QString defaultValue, qsizetype maxCharacters, bool notifies) {
  return {std::move(name), std::move(defaultValue),
          [maxCharacters](const Value& v) -> std::optional<QString> {
            const auto s = SettingReadRules::text(v);
            if (!s || s->isEmpty()) return std::nullopt;
            return SettingReadRules::firstCharacters(*s, maxCharacters);
          },
          [](const QString& v) -> std::optional<Value> {
            return v.isEmpty() ? std::nullopt : std::optional<Value>(Value{v});
          },
          notifies};
}

SettingKey<QStringList> textList(QString name, qsizetype limit, std::function<bool(const QString&)> accepts,
                                 bool notifies) {
  return {std::move(name), QStringList{},
          [limit, accepts](const Value& v) -> std::optional<QStringList> {
            auto list = SettingReadRules::textList(v);
            if (!list) return std::nullopt;
            if (accepts) list->removeIf([&](const QString& entry) { return !accepts(entry); });
            if (list->size() > limit) list->resize(limit);
            return list;
          },
          [limit](const QStringList& v) -> std::optional<Value> { return Value{v.mid(0, limit)}; }, notifies};
}

SettingKey<std::optional<QByteArray>> data(QString name, bool notifies) {
  return {std::move(name), std::nullopt,
          [](const Value& v) -> std::optional<std::optional<QByteArray>> {
            const auto bytes = SettingReadRules::data(v);
            return bytes ? std::optional<std::optional<QByteArray>>(*bytes) : std::nullopt;
          },
          [](const std::optional<QByteArray>& v) -> std::optional<Value> {
            return v ? std::optional<Value>(Value{*v}) : std::nullopt;
          },
          notifies};
}

}  // namespace Setting
}  // namespace pictavo
