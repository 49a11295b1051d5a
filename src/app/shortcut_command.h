#pragma once

#include "foundation/actions/app_action.h"

#include <QString>
#include <QStringList>

#include <expected>
#include <optional>

namespace pictavo {

// "Pictavo --shortcut <action>": how a key the desktop binds reaches the running application where the
// application cannot grab keys itself (Wayland). The word comes from whatever the desktop runs, so only the
// actions' raw values pass.
namespace ShortcutCommand {

inline const QString option = QStringLiteral("--shortcut");

// None when the arguments (without the program) do not ask for a shortcut; else the action, or the sentence
// that says what is wrong.
std::optional<std::expected<AppAction, QString>> fromArguments(const QStringList& arguments);

// The command a desktop runs for `action`: the executable, quoted for a shell where it needs it.
QString command(AppAction action, const QString& executable);
// The combination as sway names keys ("Ctrl+Shift+3"); none for a key without a name.
std::optional<QString> swayKeys(const KeyCombo& combo);
// "bindsym Ctrl+Shift+3 exec <command>"; none for a key without a name.
std::optional<QString> bindsym(const KeyCombo& combo, AppAction action, const QString& executable);
// The combination as GNOME's keyboard settings store it ("<Primary><Shift>3"); none for a key without a name.
std::optional<QString> gnomeAccelerator(const KeyCombo& combo);

}  // namespace ShortcutCommand
}  // namespace pictavo
