#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QUuid>

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>

class QMimeData;
class QPixmap;
class QWidget;

namespace pictavo {

class AppSettings;
class CaptureStore;

// Files that leave the application by drag, clipboard or upload: friendly copies in the private drag folder,
// "Orbeni-Drag" under the caches folder, laid out as <capture id>/<fresh UUID>/<name>.<ext>. The store's own
// files are never handed out to be moved. Any thread.
namespace QuickDrag {

inline constexpr double maxAge = 86'400;

std::filesystem::path directory();
// Guards folder creation, removal after a failed copy and the whole sweep.
std::mutex& lock();

// A drag file of the entry, or the store's own file when the entry cannot be read or the copy fails.
std::filesystem::path writeFile(const QUuid& id, CaptureStore& store, const AppSettings& settings);
// Copies `source` into a fresh per-drag folder as name.ext; none when that fails (nothing is left behind). A
// clone is tried first, then, with `mayLink` (for files nobody rewrites in place), a hard link.
std::optional<std::filesystem::path> copyFile(const std::filesystem::path& source, const QUuid& captureID,
                                              const QString& name, const QString& ext, bool mayLink = false);
// The same without copying a byte: a clone, else a hard link; none when neither can be made (another file system).
// For files nobody rewrites in place.
std::optional<std::filesystem::path> linkFile(const std::filesystem::path& source, const QUuid& captureID,
                                              const QString& name, const QString& ext);
// The same for bytes made in memory (the editor's drag file).
std::optional<std::filesystem::path> writeData(const QByteArray& data, const QUuid& captureID, const QString& name,
                                               const QString& ext);
// What a drag or the clipboard carries for the entry: its file (written now; a recording's as a clone or a link),
// or, for a recording with an edit to render or on another file system, a promise that renders or copies it when
// a drop target asks.
std::unique_ptr<QMimeData> pasteboardWriter(const QUuid& id, CaptureStore& store, const AppSettings& settings);
// Drags `data` out of `source`, offering the copy operation only; true when a target accepted it.
bool drag(QWidget* source, std::unique_ptr<QMimeData> data, const QPixmap& picture);
// Removes per-drag folders older than a day and capture folders left empty; never follows links.
void sweep(const QDateTime& now);

}  // namespace QuickDrag
}  // namespace pictavo
