#pragma once

#include "foundation/l10n/l10n.h"
#include "foundation/settings/app_settings.h"
#include "foundation/settings/setting_key.h"
#include "settings/settings_ui.h"

#include <QString>

#include <functional>

#include <filesystem>
#include <optional>

class QLineEdit;

namespace pictavo {

class Label;

// Helpers the settings pages share.
namespace PageControls {

// A row whose switch shows and writes one Boolean setting; the switch's label is the row's title.
QWidget* settingSwitchRow(AppSettings& settings, const SettingKey<bool>& key, const QString& title,
                          const QString& identifier, const std::optional<QString>& detail = std::nullopt);
// A row for a setting this build cannot act on: its switch is off and turned off, and the row says why.
QWidget* unavailableSwitchRow(const QString& title, const QString& identifier, const QString& reason);
// The path with the home folder as "~".
QString abbreviatedPath(const std::filesystem::path& path);
// A small secondary label that shows a folder, truncated in the middle.
Label* folderLabel();
void showFolderIn(Label* label, const std::filesystem::path& folder);
// A template field: monospaced, at least 260 wide; `edited` gets every change as typed.
QLineEdit* templateField(const QString& stored, const QString& placeholder, const QString& identifier,
                         std::function<void(const QString&)> edited);
// "Tokens: {date} {time} …".
Label* tokensLabel(const QStringList& tokens);
// The localised text, formatted with `arguments`.
inline QString text(const char* english, const QList<L10nArgument>& arguments = {}) {
  return L10n::localized(QString::fromUtf8(english), arguments);
}

}  // namespace PageControls
}  // namespace pictavo
