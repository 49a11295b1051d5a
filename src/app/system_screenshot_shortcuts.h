#pragma once

#include "settings/system_screenshot_shortcut.h"

#include <functional>
#include <vector>

namespace pictavo {

// The desktop's own screenshot shortcuts: GNOME's from its shell settings, KDE's from kglobalshortcutsrc,
// none elsewhere. Reads files and settings: quick, but not free.
std::vector<SystemScreenshotShortcut> readSystemScreenshotShortcuts();
// Opens the desktop's keyboard shortcut settings; empty where there is no known way.
std::function<void()> keyboardSettingsOpener();

}  // namespace pictavo
