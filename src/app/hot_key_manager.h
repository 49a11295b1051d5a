#pragma once

#include "foundation/actions/app_action.h"
#include "foundation/settings/app_settings.h"
#include "platform/x11/hot_key_grabber.h"
#include "settings/hot_keys.h"

#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>

namespace pictavo {

// The bound shortcuts, grabbed system-wide; every press reaches `onAction` on a later turn of the main
// queue. Main thread only.
class HotKeyManager : public HotKeys {
 public:
  // The presets an older version stored under "Orbeni.ShortcutPreset".
  static std::optional<KeyCombo> legacyPreset(const QString& name);

  // Over the shared settings; made on first use.
  static HotKeyManager& shared();
  // Migrates the legacy preset; grabs nothing until the first registration. Without a grabber the system's
  // is made then.
  explicit HotKeyManager(AppSettings& settings, std::unique_ptr<HotKeyGrabber> grabber = nullptr);
  ~HotKeyManager() override;
  HotKeyManager(const HotKeyManager&) = delete;
  HotKeyManager& operator=(const HotKeyManager&) = delete;

  std::function<void(AppAction)> onAction;
  // The actions whose shortcut failed at the latest registration or was lost in a keyboard change since.
  const std::set<AppAction>& unavailable() const override { return unavailable_; }
  bool isSuspended() const { return suspended_; }
  bool isRegistered(AppAction action) const { return registered_.contains(action); }
  // False until registered, and where the desktop has no global shortcuts (then every bound action is
  // unavailable, but no other application holds it).
  bool hasGlobalShortcuts() const { return grabber_ && grabber_->isAvailable(); }
  // True where the desktop binds the keys to "Pictavo --shortcut <action>" (Wayland): every bound action
  // then counts as registered, and presses arrive through `handleCommand`.
  bool bindsInDesktop() const override { return grabber_ && grabber_->bindsInDesktop(); }

  std::optional<KeyCombo> shortcut(AppAction action) const override;
  // The first action other than `excluding` bound to `combo`.
  std::optional<AppAction> action(const KeyCombo& combo, std::optional<AppAction> excluding) const override;
  // Binds (or, with none, unbinds) an action; the first other holder of the combination loses it.
  void setShortcut(const std::optional<KeyCombo>& combo, AppAction action) override;

  void registerAll();
  void unregisterAll();
  void suspend() override;
  void resume() override;
  void resetToDefaults() override;
  void migrateLegacyPreset();

  // A press of hot key `id` (position + 1) at `uptime` seconds.
  void handleHotKey(int id, double uptime);
  // The desktop ran the action's command at `uptime` (none or stale: now); handled as a press of its key.
  void handleCommand(AppAction action, std::optional<double> uptime);

 private:
  // A keyboard change took the combination of hot key `id` away or gave it back.
  void heldChanged(int id, bool held);

  AppSettings& settings_;
  std::unique_ptr<HotKeyGrabber> grabber_;
  std::set<AppAction> registered_;
  std::set<AppAction> unavailable_;
  bool suspended_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace pictavo
