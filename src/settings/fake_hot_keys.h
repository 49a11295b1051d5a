#pragma once

#include "settings/hot_keys.h"

#include <map>

namespace pictavo {

// Shortcuts kept in memory for tests, with the same moving rule as the shell's manager; it counts suspends
// and resumes.
class FakeHotKeys : public HotKeys {
 public:
  std::optional<KeyCombo> shortcut(AppAction action) const override {
    const auto found = shortcuts.find(action);
    return found == shortcuts.end() ? std::nullopt : found->second;
  }
  std::optional<AppAction> action(const KeyCombo& combo, std::optional<AppAction> excluding) const override {
    for (const auto& [action, bound] : shortcuts)
      if (action != excluding && bound == combo) return action;
    return std::nullopt;
  }
  void setShortcut(const std::optional<KeyCombo>& combo, AppAction action) override {
    if (combo)
      if (const auto holder = this->action(*combo, action)) shortcuts[*holder] = std::nullopt;
    shortcuts[action] = combo;
    ++writes;
  }
  void resetToDefaults() override {
    for (const AppAction action : allCases<AppAction>()) shortcuts[action] = defaultShortcut(action);
  }
  const std::set<AppAction>& unavailable() const override { return unavailableActions; }
  void suspend() override { ++suspends; }
  void resume() override { ++resumes; }
  bool bindsInDesktop() const override { return inDesktop; }

  std::map<AppAction, std::optional<KeyCombo>> shortcuts;
  std::set<AppAction> unavailableActions;
  bool inDesktop = false;
  int writes = 0;
  int suspends = 0;
  int resumes = 0;
};

}  // namespace pictavo
