#pragma once

#include "app/gnome_shortcuts.h"
#include "app/installed_program.h"
#include "foundation/actions/app_action.h"

#include <QString>

#include <vector>

namespace pictavo {

class HotKeyManager;

// Where the desktop binds the keys (Wayland), each bound action is handed to the desktop as its command,
// "Pictavo --shortcut <action>": GNOME gets them as custom shortcuts; on other desktops the shortcut notice
// shows the commands to bind (sway's bindsym lines on sway). Main thread only.
namespace DesktopShortcuts {

enum class Desktop { gnome, sway, other };
// From XDG_CURRENT_DESKTOP (and SWAYSOCK for sway).
Desktop current();

struct Entry {
  AppAction action;
  KeyCombo combo;
};
// The bound actions in declaration order.
std::vector<Entry> entries(const HotKeyManager& manager);

// What the user copies: one bindsym line per action on sway, else "Capture Area (Alt+Z): <command>" lines.
QString commandList(const std::vector<Entry>& entries, Desktop desktop, const QString& executable);

// After a registration where the desktop binds the keys: writes GNOME's custom shortcuts for an installed
// Pictavo (under one of `installedFolders`), or shows the notice when the commands changed since it was last
// shown (or GNOME's settings could not take them, or this Pictavo is not installed). `gnomeStore`: where GNOME's
// settings are (tests).
void publish(HotKeyManager& manager, const QStringList& installedFolders = InstalledProgram::defaultFolders(),
             const GnomeShortcuts::Store& gnomeStore = {});
// How to bind the keys on this desktop, one or two sentences.
QString explanation(Desktop desktop);
// The window with the commands (the tray's "Keyboard Shortcuts…").
void showCommands(HotKeyManager& manager);

}  // namespace DesktopShortcuts
}  // namespace pictavo
