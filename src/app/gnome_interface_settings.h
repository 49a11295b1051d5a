#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace pictavo::GnomeInterfaceSettings {

// GNOME's settings as the user set them: org.gnome.desktop.interface color-scheme, gtk-theme and
// enable-animations, org.gnome.desktop.a11y.interface high-contrast; none where the schema or the key is not
// installed, or the user never set it (a default states nothing about this desktop).
struct Values {
  std::optional<QString> colorScheme;
  std::optional<QString> gtkTheme;
  std::optional<bool> enableAnimations;
  std::optional<bool> highContrast;
};

// Main thread.
Values read();
// Calls `changed` on the main thread each time one of these settings changes, for as long as the returned watch
// is kept; none without either schema.
std::shared_ptr<void> watch(std::function<void()> changed);

}  // namespace pictavo::GnomeInterfaceSettings
