#include "app/shell_settings.h"

#include "capture/session/model/capture_options.h"

namespace pictavo {

ShellSettings& ShellSettings::shared() {
  static ShellSettings settings(AppSettings::shared());
  return settings;
}

ShellSettings::ShellSettings(UserDefaults& defaults)
    : owned_(std::make_unique<AppSettings>(defaults)), settings_(*owned_) {}

bool ShellSettings::allowURLAutomation() const { return settings_.allowURLAutomation(); }
void ShellSettings::setAllowURLAutomation(bool value) { settings_.setAllowURLAutomation(value); }
bool ShellSettings::confirmUnattendedURLActions() const { return settings_.confirmUnattendedURLActions(); }
void ShellSettings::setConfirmUnattendedURLActions(bool value) { settings_.setConfirmUnattendedURLActions(value); }
bool ShellSettings::onboardingCompleted() const { return settings_.onboardingCompleted(); }
void ShellSettings::setOnboardingCompleted(bool value) { settings_.setOnboardingCompleted(value); }
bool ShellSettings::sendsUsageStatistics() const { return settings_.sendsUsageStatistics(); }
void ShellSettings::setSendsUsageStatistics(bool value) { settings_.setSendsUsageStatistics(value); }
bool ShellSettings::sendsCrashReports() const { return settings_.sendsCrashReports(); }
void ShellSettings::setSendsCrashReports(bool value) { settings_.setSendsCrashReports(value); }
bool ShellSettings::hideDesktopIcons() const { return settings_.value(ShellSettingKeys::hideDesktopIcons); }
void ShellSettings::setHideDesktopIcons(bool value) { settings_.setValue(ShellSettingKeys::hideDesktopIcons, value); }
int ShellSettings::retentionDays() const { return settings_.retentionDays(); }
void ShellSettings::setRetentionDays(int days) { settings_.setRetentionDays(days); }
QStringList ShellSettings::exportsCutBySessionEnd() const {
  return settings_.value(ShellSettingKeys::exportsCutBySessionEnd);
}
void ShellSettings::setExportsCutBySessionEnd(const QStringList& names) {
  settings_.setValue(ShellSettingKeys::exportsCutBySessionEnd, names);
}
double ShellSettings::selfTimerDelay() const { return settings_.value(CaptureOptionKeys::selfTimerDelay); }

}  // namespace pictavo
