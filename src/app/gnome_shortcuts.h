#pragma once

#include <QString>

#include <QStringList>

#include <expected>
#include <optional>
#include <utility>
#include <vector>

namespace pictavo {

// The application's shortcuts as custom shortcuts of GNOME's keyboard settings, which run the command of
// each action when its keys are pressed. Only entries under our own path are touched.
namespace GnomeShortcuts {

inline const QString schema = QStringLiteral("org.gnome.settings-daemon.plugins.media-keys");
inline const QString entrySchema = QStringLiteral("org.gnome.settings-daemon.plugins.media-keys.custom-keybinding");
inline const QString entryFolder = QStringLiteral("/org/gnome/settings-daemon/plugins/media-keys/custom-keybindings/");
inline const QString entryPrefix = QStringLiteral("pictavo-");
// The shell's own key bindings, among them its screenshot keys.
inline const QString shellSchema = QStringLiteral("org.gnome.shell.keybindings");

struct Binding {
  QString id;           // the action's raw value: the entry is "<entryFolder>pictavo-<id>/"
  QString name;         // shown in GNOME's keyboard settings
  QString command;
  QString accelerator;  // "<Primary><Shift>3"
};

// Where the settings are: the desktop's own unless a test names its own. GIO keeps its default store and
// schemas for the process, so a test's are opened afresh on each call.
struct Store {
  QString schemaFolder;  // the schemas there only
  QString keyfile;       // a keyfile settings store in this file
};

// Makes `bindings` our entries: adds or updates one per binding and removes ours that are no longer bound,
// leaving the user's other custom shortcuts as they are. Fails with a sentence, changing nothing, when the
// desktop's keyboard settings are not installed. Blocks until the settings are written: call it off the main
// thread.
std::expected<void, QString> install(const std::vector<Binding>& bindings, const Store& store = {});

// The accelerators ("<Shift>Print") of each of `keys` the shell's key bindings have; none when GNOME's shell
// settings are not installed. Blocks while it reads.
std::optional<std::vector<std::pair<QString, QStringList>>> shellKeyBindings(const QStringList& keys,
                                                                            const Store& store = {});

}  // namespace GnomeShortcuts
}  // namespace pictavo
