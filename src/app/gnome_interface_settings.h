#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace pictavo::GnomeInterfaceSettings {

// GNOME's org.gnome.desktop.interface color-scheme and gtk-theme as the user set them; none where the schema or
// the key is not installed, or the user never set it (a default states nothing about this desktop).
struct Values {
  std::optional<QString> colorScheme;
  std::optional<QString> gtkTheme;
};

// Main thread.
Values read();
// Calls `changed` on the main thread each time either setting changes, for as long as the returned watch is
// kept; none without the schema.
std::shared_ptr<void> watch(std::function<void()> changed);

}  // namespace pictavo::GnomeInterfaceSettings
