#pragma once

#include "settings/system_screenshot_shortcut.h"

#include <functional>
#include <vector>

class QWidget;

namespace pictavo {

class HotKeys;

// What the settings window (and the first-run guide beside it) needs of the application shell, which sits
// above it: the shell fills these at start-up. An empty hook means the feature is not in this build.
struct SettingsServices {
  static SettingsServices& shared();

  // The global shortcuts.
  std::function<HotKeys&()> hotKeys;
  // The desktop's own screenshot shortcuts, read now, and what opens its keyboard settings (empty where
  // nothing does).
  std::function<std::vector<SystemScreenshotShortcut>()> screenshotShortcuts;
  std::function<std::function<void()>()> keyboardSettingsOpener;
  // The shell's normal quit path, which may still ask about unsaved work.
  std::function<void()> requestQuit;
  // Registers and shows a work window; a work window went away.
  std::function<void(QWidget* window)> showWorkWindow;
  std::function<void()> workWindowsChanged;

  // Every seam by name, for the start-up check that each is filled or waits for a named subsystem.
  template <class V>
  void forEachHook(V&& visit) {
    visit("hotKeys", hotKeys);
    visit("screenshotShortcuts", screenshotShortcuts);
    visit("keyboardSettingsOpener", keyboardSettingsOpener);
    visit("requestQuit", requestQuit);
    visit("showWorkWindow", showWorkWindow);
    visit("workWindowsChanged", workWindowsChanged);
  }
};

}  // namespace pictavo
