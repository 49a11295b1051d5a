#pragma once

#include "foundation/theme/theme_color.h"

#include <QPalette>
#include <QString>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace pictavo {

// The desktop's appearance as its own settings tell it (Qt 6.4 has no colour-scheme interface). Dark from the
// first place that says: the settings portal's colour scheme, GTK's settings.ini ("gtk-application-prefer-dark-
// theme", then a theme named dark), GNOME's interface settings, KDE's colour scheme in kdeglobals; else the
// palette's window colour. Reduced motion when GNOME's "enable-animations" or GTK's "gtk-enable-animations" is
// off, or KDE's animation speed is 0. Increase Contrast when GNOME's "high-contrast" is on. Reduce Transparency
// has no desktop setting to read and stays off.
namespace DesktopAppearance {

// What the desktop's settings services answered; absent where one is missing or has no such setting.
struct Services {
  // org.freedesktop.appearance color-scheme of the settings portal: 0 no preference, 1 dark, 2 light.
  std::optional<std::uint32_t> portalColorScheme;
  // org.gnome.desktop.interface: color-scheme ("default", "prefer-dark", "prefer-light") and gtk-theme.
  std::optional<QString> gnomeColorScheme;
  std::optional<QString> gnomeGtkTheme;
  // org.gnome.desktop.interface enable-animations and org.gnome.desktop.a11y.interface high-contrast.
  std::optional<bool> gnomeEnableAnimations;
  std::optional<bool> gnomeHighContrast;
  bool operator==(const Services&) const = default;
};

SystemAppearance read(const Services& services, const QPalette& palette, const std::filesystem::path& configHome);
// $XDG_CONFIG_HOME, else ~/.config.
std::filesystem::path configHome();
// The settings files `read` looks at, to watch for changes.
std::vector<std::filesystem::path> settingsFiles(const std::filesystem::path& configHome);
// Reads with the application palette and `configHome()` and makes it the current one; true when it changed.
bool apply(const Services& services = {});

}  // namespace DesktopAppearance
}  // namespace pictavo
