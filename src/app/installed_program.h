#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace pictavo {

// What the desktop keeps after the application quits (the autostart entry, GNOME's custom shortcuts) names
// an installed program, never a build or temporary folder that may be gone tomorrow.
namespace InstalledProgram {

// Folders where an installed program lives: /usr, /opt and ~/.local/bin.
QStringList defaultFolders();
// `executable` with its links resolved when it lies under one of `folders`; none otherwise.
std::optional<QString> find(const QString& executable, const QStringList& folders = defaultFolders());

}  // namespace InstalledProgram
}  // namespace pictavo
