#pragma once

#include "foundation/theme/theme_color.h"

#include <QPalette>

#include <filesystem>

namespace pictavo {

// The desktop's appearance as far as Qt 6.4 and the desktop's own files tell it: dark from the palette's
// window colour; reduced motion when GTK's "gtk-enable-animations" is off or KDE's animation speed is 0.
// Increase Contrast and Reduce Transparency have no desktop setting to read and stay off.
namespace DesktopAppearance {

SystemAppearance read(const QPalette& palette, const std::filesystem::path& configHome);
// Reads with the application palette and $XDG_CONFIG_HOME (else ~/.config) and makes it the current one.
void apply();

}  // namespace DesktopAppearance
}  // namespace pictavo
