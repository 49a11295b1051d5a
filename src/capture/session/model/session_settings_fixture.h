#pragma once

#include "foundation/settings/app_settings.h"
#include "platform/defaults/user_defaults.h"
#include "platform/notifications/notification_center.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>

namespace pictavo {

// Settings over a private file, counting "Orbeni.SettingsChanged".
class SessionSettingsFixture : public ::testing::Test {
 protected:
  SessionSettingsFixture()
      : defaults_(std::filesystem::path(folder_.path().toStdString()) / "settings.json"),
        settings_(defaults_, center_) {
    observation_ = center_.addObserver(AppSettings::didChangeNotification(),
                                       [this](const Notification&) { ++notices_; });
  }

  void store(const char* name, const std::optional<UserDefaults::Value>& value) {
    defaults_.set(value, AppSettings::fullKey(QString::fromUtf8(name)));
  }
  std::optional<UserDefaults::Value> stored(const char* name) const {
    return defaults_.value(AppSettings::fullKey(QString::fromUtf8(name)));
  }

  QTemporaryDir folder_;
  UserDefaults defaults_;
  NotificationCenter center_;
  AppSettings settings_;
  NotificationCenter::Observation observation_;
  int notices_ = 0;
};

}  // namespace pictavo
