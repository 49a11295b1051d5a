#include "onboarding/onboarding_progress.h"

#include "foundation/settings/app_settings.h"
#include "platform/json/json_qt.h"

namespace pictavo {
namespace {

std::set<QString> nameSet(const nlohmann::json& object, const char* key) {
  std::set<QString> names;
  const auto found = object.find(key);
  if (found == object.end() || !found->is_array()) return names;
  for (const auto& element : *found)
    if (element.is_string()) names.insert(QString::fromStdString(element.get<std::string>()));
  return names;
}

bool flag(const nlohmann::json& object, const char* key) {
  const auto found = object.find(key);
  return found != object.end() && found->is_boolean() && found->get<bool>();
}

nlohmann::json nameArray(const std::set<QString>& names) {
  nlohmann::json array = nlohmann::json::array();
  for (const QString& name : names) array.push_back(name.toStdString());
  return array;
}

}  // namespace

std::optional<OnboardingProgress> OnboardingProgress::decode(const QByteArray& data) {
  const nlohmann::json object =
      json::parseOrDiscarded(std::string_view(data.constData(), std::size_t(data.size())), json::recordLimits);
  if (!object.is_object()) return std::nullopt;
  OnboardingProgress progress;
  if (const auto step = object.find("step"); step != object.end() && step->is_string())
    progress.step = enumFromRaw<OnboardingStep>(step->get<std::string>()).value_or(OnboardingStep::welcome);
  progress.requested = nameSet(object, "requested");
  progress.granted = nameSet(object, "granted");
  progress.skippedScreenRecording = flag(object, "skippedScreenRecording");
  progress.captured = flag(object, "captured");
  return progress;
}

QByteArray OnboardingProgress::encode() const {
  const nlohmann::json object = {
      {"step", rawValue(step).toStdString()},
      {"requested", nameArray(requested)},
      {"granted", nameArray(granted)},
      {"skippedScreenRecording", skippedScreenRecording},
      {"captured", captured},
  };
  return QByteArray::fromStdString(object.dump());
}

const SettingKey<std::optional<OnboardingProgress>> OnboardingSettingKeys::progress{
    QStringLiteral("OnboardingProgress"),
    std::nullopt,
    [](const UserDefaults::Value& value) -> std::optional<std::optional<OnboardingProgress>> {
      const auto data = SettingReadRules::data(value);
      if (!data) return std::nullopt;
      return OnboardingProgress::decode(*data);
    },
    [](const std::optional<OnboardingProgress>& progress) -> std::optional<UserDefaults::Value> {
      if (!progress) return std::nullopt;
      return UserDefaults::Value{progress->encode()};
    },
    false};

std::optional<OnboardingProgress> OnboardingProgress::load(const AppSettings& settings) {
  return settings.value(OnboardingSettingKeys::progress);
}

void OnboardingProgress::save(AppSettings& settings) const {
  settings.setValue(OnboardingSettingKeys::progress, std::optional<OnboardingProgress>(*this));
}

void OnboardingProgress::remove(AppSettings& settings) {
  settings.setValue(OnboardingSettingKeys::progress, std::optional<OnboardingProgress>());
}

}  // namespace pictavo
