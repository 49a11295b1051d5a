#pragma once

#include <QString>

#include <expected>
#include <vector>

namespace pictavo {

// The application's shortcuts as custom shortcuts of GNOME's keyboard settings, which run the command of
// each action when its keys are pressed. Only entries under our own path are touched.
namespace GnomeShortcuts {

inline const QString schema = QStringLiteral("org.gnome.settings-daemon.plugins.media-keys");
inline const QString entrySchema = QStringLiteral("org.gnome.settings-daemon.plugins.media-keys.custom-keybinding");
inline const QString entryFolder = QStringLiteral("/org/gnome/settings-daemon/plugins/media-keys/custom-keybindings/");
inline const QString entryPrefix = QStringLiteral("pictavo-");

struct Binding {
  QString id;           // the action's raw value: the entry is "<entryFolder>pictavo-<id>/"
  QString name;         // shown in GNOME's keyboard settings
  QString command;
  QString accelerator;  // "<Primary><Shift>3"
};

// Makes `bindings` our entries: adds or updates one per binding and removes ours that are no longer bound,
// leaving the user's other custom shortcuts as they are. Fails with a sentence, changing nothing, when the
// desktop's keyboard settings are not installed. `schemaFolder`: find the settings there only (tests).
// Blocks until the settings are written: call it off the main thread.
std::expected<void, QString> install(const std::vector<Binding>& bindings, const QString& schemaFolder = {});

}  // namespace GnomeShortcuts
}  // namespace pictavo
