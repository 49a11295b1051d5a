#include "recording/session/recording_settings.h"

#include "foundation/settings/app_settings.h"

namespace pictavo::RecordingSettings {

SettingKey<RecordingOptions> makeOptionsKey() {
  using Value = UserDefaults::Value;
  return {QStringLiteral("RecordingOptions"), RecordingOptions{},
          [](const Value& stored) -> std::optional<RecordingOptions> {
            const auto bytes = SettingReadRules::data(stored);
            return bytes ? RecordingOptions::fromJsonData(*bytes) : std::nullopt;
          },
          [](const RecordingOptions& value) -> std::optional<Value> { return Value{value.normalized().toJsonData()}; },
          true};
}

SettingKey<std::optional<RecordingLastSource>> makeLastSourceKey() {
  using Value = UserDefaults::Value;
  return {QStringLiteral("RecordingLastSource"), std::nullopt,
          [](const Value& stored) -> std::optional<std::optional<RecordingLastSource>> {
            const auto bytes = SettingReadRules::data(stored);
            if (!bytes) return std::nullopt;
            auto source = RecordingLastSource::fromJsonData(*bytes);
            return source ? std::optional<std::optional<RecordingLastSource>>(source) : std::nullopt;
          },
          [](const std::optional<RecordingLastSource>& value) -> std::optional<Value> {
            if (!value) return std::nullopt;
            return Value{value->toJsonData()};
          },
          false};
}

RecordingOptions recordingOptions(const AppSettings& settings) { return settings.value(options); }
void setRecordingOptions(AppSettings& settings, const RecordingOptions& value) { settings.setValue(options, value); }

std::optional<RecordingLastSource> recordingLastSource(const AppSettings& settings) {
  return settings.value(lastSource);
}
void setRecordingLastSource(AppSettings& settings, const std::optional<RecordingLastSource>& value) {
  settings.setValue(lastSource, value);
}

}  // namespace pictavo::RecordingSettings
