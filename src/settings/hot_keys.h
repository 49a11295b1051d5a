#pragma once

#include "foundation/actions/app_action.h"
#include "foundation/actions/key_combo.h"

#include <QString>

#include <optional>
#include <set>

namespace pictavo {

// The global shortcuts as the settings window and the first-run guide change them. The shell's hot-key
// manager is the one realisation; tests hand in their own.
class HotKeys {
 public:
  // Posted after every registration of the global shortcuts.
  static inline const QString shortcutsChangedNotification = QStringLiteral("Orbeni.ShortcutsChanged");

  virtual ~HotKeys() = default;

  virtual std::optional<KeyCombo> shortcut(AppAction action) const = 0;
  // The first action other than `excluding` bound to `combo`.
  virtual std::optional<AppAction> action(const KeyCombo& combo, std::optional<AppAction> excluding) const = 0;
  // Binds (or, with none, unbinds) an action; the first other holder of the combination loses it.
  virtual void setShortcut(const std::optional<KeyCombo>& combo, AppAction action) = 0;
  // Every action back to its default shortcut.
  virtual void resetToDefaults() = 0;
  // The actions whose shortcut failed at the latest registration.
  virtual const std::set<AppAction>& unavailable() const = 0;
  // Every global shortcut let go of while one is recorded, and taken again after.
  virtual void suspend() = 0;
  virtual void resume() = 0;
  // True where the desktop binds the keys and runs Pictavo for each (Wayland).
  virtual bool bindsInDesktop() const = 0;
};

}  // namespace pictavo
