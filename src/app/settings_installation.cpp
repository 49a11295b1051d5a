#include "app/settings_installation.h"

#include "app/app_delegate.h"
#include "app/app_windows.h"
#include "app/hot_key_manager.h"
#include "app/shell_services.h"
#include "app/system_screenshot_shortcuts.h"
#include "settings/settings_services.h"

namespace pictavo {

void installSettings(ShellServices&) {
  SettingsServices& settings = SettingsServices::shared();
  settings.hotKeys = []() -> HotKeys& { return HotKeyManager::shared(); };
  settings.screenshotShortcuts = readSystemScreenshotShortcuts;
  settings.keyboardSettingsOpener = keyboardSettingsOpener;
  settings.requestQuit = AppDelegate::requestApplicationQuit;
  settings.showWorkWindow = [](QWidget* window) { WorkWindowController(window).showWindow(); };
  settings.workWindowsChanged = [] { AppWindows::shared().refresh(); };
}

}  // namespace pictavo
