#include "app/shell_settings.h"

#include "platform/notifications/notification_center.h"

#include <cmath>

namespace pictavo {
namespace {

QString settingKey(const char* name) { return QStringLiteral("Orbeni.") + QLatin1StringView(name); }

}  // namespace

ShellSettings& ShellSettings::shared() {
  static ShellSettings settings(UserDefaults::standard());
  return settings;
}

bool ShellSettings::boolValue(const char* key, bool fallback) const {
  const auto value = defaults_.value(settingKey(key));
  if (value && std::holds_alternative<bool>(*value)) return std::get<bool>(*value);
  return fallback;
}

void ShellSettings::write(const char* key, const UserDefaults::Value& value) {
  defaults_.set(value, settingKey(key));
  NotificationCenter::defaultCenter().post(didChangeNotification, QVariant::fromValue<void*>(this));
}

bool ShellSettings::allowURLAutomation() const { return boolValue("AllowURLAutomation", false); }
void ShellSettings::setAllowURLAutomation(bool value) { write("AllowURLAutomation", value); }
bool ShellSettings::confirmUnattendedURLActions() const { return boolValue("ConfirmUnattendedURLActions", true); }
void ShellSettings::setConfirmUnattendedURLActions(bool value) { write("ConfirmUnattendedURLActions", value); }
bool ShellSettings::onboardingCompleted() const { return boolValue("OnboardingCompleted", false); }
void ShellSettings::setOnboardingCompleted(bool value) { write("OnboardingCompleted", value); }
bool ShellSettings::sendsUsageStatistics() const { return boolValue("SendsUsageStatistics", false); }
void ShellSettings::setSendsUsageStatistics(bool value) { write("SendsUsageStatistics", value); }
bool ShellSettings::sendsCrashReports() const { return boolValue("SendsCrashReports", false); }
void ShellSettings::setSendsCrashReports(bool value) { write("SendsCrashReports", value); }
bool ShellSettings::hideDesktopIcons() const { return boolValue("HideDesktopIcons", false); }
void ShellSettings::setHideDesktopIcons(bool value) { write("HideDesktopIcons", value); }

int ShellSettings::retentionDays() const {
  const auto value = defaults_.value(settingKey("RetentionDays"));
  if (!value || !std::holds_alternative<std::int64_t>(*value)) return 0;
  const std::int64_t days = std::get<std::int64_t>(*value);
  return days >= 0 && days <= 36500 ? static_cast<int>(days) : 0;
}

void ShellSettings::setRetentionDays(int days) { write("RetentionDays", static_cast<std::int64_t>(days)); }

double ShellSettings::selfTimerDelay() const {
  const auto value = defaults_.value(settingKey("SelfTimerDelay"));
  double seconds = 5;
  if (value && std::holds_alternative<double>(*value)) seconds = std::get<double>(*value);
  else if (value && std::holds_alternative<std::int64_t>(*value)) seconds = double(std::get<std::int64_t>(*value));
  return seconds == 3 || seconds == 5 || seconds == 10 ? seconds : 5;
}

}  // namespace pictavo
