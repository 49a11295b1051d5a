#pragma once

#include "capture/engine/capture_setting_keys.h"
#include "foundation/settings/app_settings.h"
#include "foundation/settings/setting_key.h"
#include "platform/defaults/user_defaults.h"

#include <QString>

#include <memory>

namespace pictavo {

// The shell's own keys; the others it uses are AppSettings'.
namespace ShellSettingKeys {
// Declared where the capture engine reads it.
inline const SettingKey<bool>& hideDesktopIcons = CaptureSettingKeys::hideDesktopIcons;
// The names of the exports that the end of the last session cut short, until the next start has said so.
inline const SettingKey<QStringList> exportsCutBySessionEnd =
    Setting::textList(QStringLiteral("ExportsCutBySessionEnd"), 20, {}, false);
}  // namespace ShellSettingKeys

// The settings the application shell reads and writes, through AppSettings and its read rules: a missing or
// unreadable value reads as the default. Writes post "Orbeni.SettingsChanged".
class ShellSettings {
 public:
  static inline const QString didChangeNotification = AppSettings::didChangeNotification();

  // Over AppSettings::shared().
  static ShellSettings& shared();
  explicit ShellSettings(AppSettings& settings) : settings_(settings) {}
  // Over its own AppSettings on `defaults`.
  explicit ShellSettings(UserDefaults& defaults);

  AppSettings& settings() const { return settings_; }
  UserDefaults& defaults() const { return settings_.defaults(); }

  bool allowURLAutomation() const;
  void setAllowURLAutomation(bool value);
  bool confirmUnattendedURLActions() const;
  void setConfirmUnattendedURLActions(bool value);
  bool onboardingCompleted() const;
  void setOnboardingCompleted(bool value);
  // 0 to 36500 days; anything else reads as 0 (keep until deleted).
  int retentionDays() const;
  void setRetentionDays(int days);
  bool sendsUsageStatistics() const;
  void setSendsUsageStatistics(bool value);
  bool sendsCrashReports() const;
  void setSendsCrashReports(bool value);
  bool hideDesktopIcons() const;
  void setHideDesktopIcons(bool value);
  QStringList exportsCutBySessionEnd() const;
  void setExportsCutBySessionEnd(const QStringList& names);
  // 3, 5 or 10 seconds; anything else reads as 5.
  double selfTimerDelay() const;

 private:
  std::unique_ptr<AppSettings> owned_;
  AppSettings& settings_;
};

}  // namespace pictavo
