#pragma once

#include "foundation/l10n/l10n.h"
#include "foundation/settings/app_settings.h"
#include "foundation/settings/setting_key.h"
#include "settings/settings_ui.h"

#include <QString>

#include <functional>

#include <filesystem>
#include <optional>

class QComboBox;
class QLineEdit;
class QObject;

namespace pictavo {

class Label;
class SegmentedControl;
class SwitchControl;

// Helpers the settings pages share.
namespace PageControls {

// The one rule for a control that writes a setting: it starts on the stored value and shows it again after every
// settings change. A write that fails (a full disk, a read-only folder) is said to the user and posted as a change,
// so the control returns to what is kept instead of showing, until the next launch, a choice never saved.
// `show` runs on the main thread while `control` lives.
void followStored(AppSettings& settings, QObject* control, std::function<void()> show);
// The usual controls under that rule: `stored()` is what they show, `write` gets the user's choice.
SwitchControl* settingSwitch(AppSettings& settings, const QString& identifier, const QString& label,
                             std::function<bool()> stored, std::function<void(bool)> write);
SegmentedControl* settingSegmented(AppSettings& settings, const QStringList& labels, const QString& identifier,
                                   const QString& label, std::function<int()> stored, std::function<void(int)> write);
QComboBox* settingPopUp(AppSettings& settings, const QStringList& titles, const QString& identifier,
                        const QString& label, std::function<int()> stored, std::function<void(int)> write);
// A file name template field: monospaced, at least 260 wide; `write` gets every change as typed. An empty field
// stands for `placeholder`, the default, and stays empty while that is stored.
QLineEdit* templateField(AppSettings& settings, std::function<QString()> stored, const QString& placeholder,
                         const QString& identifier, std::function<void(const QString&)> write);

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
// "Tokens: {date} {time} …".
Label* tokensLabel(const QStringList& tokens);
// The localised text, formatted with `arguments`.
inline QString text(const char* english, const QList<L10nArgument>& arguments = {}) {
  return L10n::localized(QString::fromUtf8(english), arguments);
}

}  // namespace PageControls
}  // namespace pictavo
