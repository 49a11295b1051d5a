#pragma once

#include "foundation/settings/app_settings.h"

#include "platform/files/file_ops.h"

#include <QString>
#include <QStringList>

#include <filesystem>
#include <functional>
#include <optional>

namespace pictavo {

// Starts the application at login through an XDG autostart entry, written only for an installed executable
// (never for a build or temporary folder). Main thread only.
class LaunchAtLoginManager {
 public:
  static inline const QString label = QStringLiteral("com.tessarine.quensor");
  static inline const SettingKey<bool> initDefaultsKey =
      Setting::boolean(QStringLiteral("LaunchAtLoginInitialized"), false, false);

  static LaunchAtLoginManager& shared();
  // `executable` is the running program; it counts as installed under one of `installedFolders`.
  LaunchAtLoginManager(AppSettings& settings, QString executable, QStringList installedFolders);

  // Folders where an installed program lives: /usr, /opt and ~/.local/bin.
  static QStringList defaultInstalledFolders();
  // $XDG_CONFIG_HOME/autostart/com.tessarine.quensor.desktop
  static std::filesystem::path entryPath();
  // The entry for `program`; an Exec= path is quoted as the desktop entry format asks.
  static QByteArray entryText(const QString& program);

  // The program an entry would start, or none when this one is not installed.
  std::optional<QString> installedProgram() const;
  bool isEnabled() const;
  // The error when the entry could not be written or removed; the state then stays as it was.
  PosixResult<> setEnabled(bool enabled);
  // At launch: switches on once per user (only for an installed program), else rewrites an existing entry.
  void synchronize();

  std::function<void(bool)> onStateChanged;

 private:
  AppSettings& settings_;
  QString executable_;
  QStringList installedFolders_;
};

}  // namespace pictavo
