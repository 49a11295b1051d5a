#pragma once

// The settings tests' settings: AppSettings over a settings file of their own.

#include "foundation/settings/app_settings.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include <unistd.h>

namespace pictavo::testsupport {

// Makes nothing writable into `folder`, or makes it the user's own again. Root writes anywhere, but the settings
// store writes into no other owner's folder.
inline bool lockFolder(const QString& folder, bool locked) {
  const QByteArray path = QFile::encodeName(folder);
  if (::getuid() == 0) return ::chown(path.constData(), locked ? 4242 : 0, locked ? 4242 : 0) == 0;
  return ::chmod(path.constData(), locked ? 0500 : 0700) == 0;
}

// AppSettings over a private settings file, counting the change notices they post.
class SettingsFileTest : public ::testing::Test {
 protected:
  SettingsFileTest()
      : defaults_(std::filesystem::path(folder_.path().toStdString()) / "settings.json"),
        settings_(defaults_, center_) {
    observation_ = center_.addObserver(AppSettings::didChangeNotification(), [this](const Notification&) { ++notices_; });
  }

  // Writes (or, with no value, removes) the setting `name` underneath AppSettings, as a settings file holds it.
  void store(const QString& name, const std::optional<UserDefaults::Value>& value) {
    defaults_.set(value, AppSettings::fullKey(name));
  }

  QTemporaryDir folder_;
  UserDefaults defaults_;
  NotificationCenter center_;
  AppSettings settings_;
  NotificationCenter::Observation observation_;
  int notices_ = 0;
};

}  // namespace pictavo::testsupport
