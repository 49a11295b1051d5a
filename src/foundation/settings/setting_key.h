#pragma once

// Typed declarations of settings keys over the application's user defaults.
//
// A subsystem declares each of its keys once, in its own folder, with the key name (without "Orbeni."), the
// default and the read and write rules, then reads and writes it through AppSettings:
//
//   inline const SettingKey<int> selfTimerDelay = Setting::integer("SelfTimerDelay", 5, 0, 60);
//   int delay = AppSettings::shared().value(selfTimerDelay);
//   AppSettings::shared().setValue(selfTimerDelay, 10);
//
// Reads never fail: a missing, mistyped, out-of-range or undecodable value reads as the default (or, for keys
// declared with Bounds::clamp, as the nearest bound). Writes go through AppSettings::set, which posts
// "Orbeni.SettingsChanged" unless the key is declared silent.

#include "foundation/raw_value.h"
#include "platform/defaults/user_defaults.h"
#include "platform/json/json_qt.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>

namespace pictavo {

template <typename T>
struct SettingKey {
  using Value = UserDefaults::Value;

  QString name;
  T defaultValue;
  // The value a stored value reads as, or nothing when the default applies.
  std::function<std::optional<T>(const Value&)> read;
  // What is stored for a value; nothing removes the key (so the default applies again).
  std::function<std::optional<Value>(const T&)> write;
  bool notifies = true;
};

// The read rules shared by every key: each gives nothing when the stored value does not qualify.
namespace SettingReadRules {

using Value = UserDefaults::Value;

// A stored number (a Boolean counts as 0 or 1); texts and lists are not numbers.
std::optional<double> number(const Value& value);
// A stored number that is exactly an integer.
std::optional<std::int64_t> integer(const Value& value);
// Rule 1: a number equal to 0 or 1.
std::optional<bool> boolean(const Value& value);
// Rule 2: an exact integer in 0...max.
std::optional<std::int64_t> boundedIndex(const Value& value, std::int64_t max);
// Rule 3's input: a stored text, or the text form of a stored number.
std::optional<QString> enumerationText(const Value& value);
// Rule 4: a stored text.
std::optional<QString> text(const Value& value);
// Rule 5: a stored list whose elements are all texts.
std::optional<QStringList> textList(const Value& value);
std::optional<QByteArray> data(const Value& value);

// The first `limit` user-perceived characters of `text`.
QString firstCharacters(const QString& text, qsizetype limit);

}  // namespace SettingReadRules

namespace Setting {

using Value = UserDefaults::Value;

// What a number outside its range reads as.
enum class Bounds { fallBack, clamp };

SettingKey<bool> boolean(QString name, bool defaultValue, bool notifies = true);

// An index in 0...max; anything else reads as 0.
SettingKey<int> index(QString name, int max, bool notifies = true);

SettingKey<std::int64_t> integer(QString name, std::int64_t defaultValue, std::int64_t min, std::int64_t max,
                                 Bounds bounds = Bounds::fallBack, bool notifies = true);

// A finite number in min...max.
SettingKey<double> number(QString name, double defaultValue, double min, double max,
                          Bounds bounds = Bounds::fallBack, bool notifies = true);

// A text; anything else reads as none. Writing none removes the key.
SettingKey<std::optional<QString>> text(QString name, bool notifies = true);

// A non-empty text read as its first `maxCharacters` characters; missing or empty reads as the default.
// Writing the empty text removes the key; any other text is stored whole.
SettingKey<QString> nonEmptyText(QString name, QString defaultValue, qsizetype maxCharacters,
                                 bool notifies = true);

// A list of texts cut to its first `limit` entries on reading and on writing; `accepts` drops entries first.
SettingKey<QStringList> textList(QString name, qsizetype limit, std::function<bool(const QString&)> accepts = {},
                                 bool notifies = true);

SettingKey<std::optional<QByteArray>> data(QString name, bool notifies = true);

// An enumeration stored as its raw value: texts match exactly (a stored number matches through its text
// form), integers match a stored exact integer. Anything else reads as the default.
template <HasRawValues E>
SettingKey<E> enumeration(QString name, E defaultValue, bool notifies = true) {
  SettingKey<E> key{std::move(name), defaultValue, {}, {}, notifies};
  if constexpr (HasTextRawValues<E>) {
    key.read = [](const Value& value) -> std::optional<E> {
      const auto text = SettingReadRules::enumerationText(value);
      return text ? enumFromRaw<E>(*text) : std::nullopt;
    };
    key.write = [](const E& value) -> std::optional<Value> { return Value{rawValue(value)}; };
  } else {
    key.read = [](const Value& value) -> std::optional<E> {
      const auto number = SettingReadRules::integer(value);
      return number ? enumFromRaw<E>(*number) : std::nullopt;
    };
    key.write = [](const E& value) -> std::optional<Value> {
      return Value{static_cast<std::int64_t>(rawValue(value))};
    };
  }
  return key;
}

// A JSON document stored as data (the UTF-8 bytes of its text) and converted with nlohmann's to_json and
// from_json for T. Undecodable data reads as the default; a value that cannot be encoded removes the key.
template <typename T>
SettingKey<T> json(QString name, T defaultValue, bool notifies = true) {
  SettingKey<T> key{std::move(name), std::move(defaultValue), {}, {}, notifies};
  key.read = [](const Value& value) -> std::optional<T> {
    const auto bytes = SettingReadRules::data(value);
    if (!bytes) return std::nullopt;
    const json::Json document = json::parse(std::string_view(bytes->constData(), bytes->size()));
    if (document.is_discarded()) return std::nullopt;
    try {
      return document.get<T>();
    } catch (const nlohmann::json::exception&) {
      return std::nullopt;
    }
  };
  key.write = [](const T& value) -> std::optional<Value> {
    try {
      const nlohmann::json document = value;
      return Value{QByteArray::fromStdString(json::dump(document))};
    } catch (const nlohmann::json::exception&) {
      return std::nullopt;
    }
  };
  return key;
}

}  // namespace Setting
}  // namespace pictavo
