#pragma once

#include "foundation/actions/key_combo.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

class QWidget;

namespace pictavo {

// One screenshot shortcut the desktop keeps for its own tool: while it is on, the desktop takes those keys
// and a Pictavo shortcut on the same keys may never arrive. GNOME and KDE are read (by the shell); other
// desktops give none.
struct SystemScreenshotShortcut {
  QString id;                     // the desktop's name for it ("show-screenshot-ui", "RectangularRegionScreenShot")
  QString keys;                   // as Linux users read them ("Shift+Print"); empty when it has no keys
  std::optional<KeyCombo> combo;  // the keys as a Pictavo shortcut; none when no shortcut of ours can hold them
  bool isEnabled = true;

  bool operator==(const SystemScreenshotShortcut&) const = default;

  // From the desktop's text for keys: GNOME's "<Shift><Super>Print" or KDE's "Meta+Shift+Print"; the first
  // of several counts. No keys (an empty list, "none") is a shortcut that is off.
  static SystemScreenshotShortcut fromKeys(const QString& id, const QStringList& accelerators);
  // GNOME's screenshot keys, in the order the panel shows them, under schema "org.gnome.shell.keybindings".
  static const QStringList& gnomeKeys();
  // KDE's screenshot shortcuts: its defaults, changed by what kglobalshortcutsrc (`text`) says.
  static std::vector<SystemScreenshotShortcut> fromKdeShortcuts(const QString& text);
};

// The warning for a Pictavo shortcut on keys an enabled desktop screenshot shortcut holds; none otherwise.
std::optional<QString> systemShortcutConflictNote(const std::optional<KeyCombo>& combo,
                                                  const std::vector<SystemScreenshotShortcut>& shortcuts);

// The panel of the desktop's screenshot shortcuts: key caps (dimmed when off), whether they are on, what that
// means, and a button for the desktop's keyboard settings when there is a way to open them. Identifiers start
// with `identifierPrefix` ("settings", "onboarding"); `stacked` puts the button under the text, else beside
// the key caps.
QWidget* systemShortcutsPanel(const std::vector<SystemScreenshotShortcut>& shortcuts, const QString& identifierPrefix,
                              bool stacked, std::function<void()> openKeyboardSettings);

}  // namespace pictavo
