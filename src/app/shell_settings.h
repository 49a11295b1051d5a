#pragma once

#include "platform/defaults/user_defaults.h"

#include <QString>

namespace pictavo {

// The settings the application shell reads and writes, over the user defaults, with the read rules of the
// settings store: a missing value or one of another type reads as the default. Writes of typed settings post
// "Orbeni.SettingsChanged" with this object as the notification's object.
class ShellSettings {
 public:
  static inline const QString didChangeNotification = QStringLiteral("Orbeni.SettingsChanged");

  static ShellSettings& shared();
  explicit ShellSettings(UserDefaults& defaults) : defaults_(defaults) {}

  UserDefaults& defaults() const { return defaults_; }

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
  // 3, 5 or 10 seconds; anything else reads as 5.
  double selfTimerDelay() const;

 private:
  bool boolValue(const char* key, bool fallback) const;
  void write(const char* key, const UserDefaults::Value& value);

  UserDefaults& defaults_;
};

}  // namespace pictavo
